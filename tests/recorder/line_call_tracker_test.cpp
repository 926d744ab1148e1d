// Which call each take is, from line signals and takes on a hand-driven clock.

#include "recorder/line_call_tracker.h"

#include <gtest/gtest.h>

namespace {

using Kind = LineCallTracker::Action::Kind;

// Builds a caller-ID signal with the absence passed through unchanged; Collect shows kPrivate as
// "private" whatever the number holds.
LineSignal Caller(const std::string& number, CallerId::Absence absence = CallerId::Absence::kNone) {
  LineSignal s;
  s.kind = LineSignal::Kind::kCallerId;
  s.caller.number = number;
  s.caller.absence = absence;
  return s;
}

// Builds one dialled digit. Dial sends one per character, so letters such as 'A' or 'B' reach the
// tracker just as digits do.
LineSignal Digit(char d) {
  LineSignal s;
  s.kind = LineSignal::Kind::kDigit;
  s.digit = d;
  return s;
}

// Drives the tracker with a script: blocks of 200 ms pass between the steps.
class Script {
 public:
  // Advances the clock in whole 200 ms blocks, calling Block and then Collect after each, so
  // actions are gathered as soon as they appear. The loop rounds up: Wait(300) runs two blocks and
  // moves now_ by 400, while Wait(0) runs none. The voice and ring flags apply to every block of
  // the wait.
  Script& Wait(long long ms, bool voice = false, bool ring = false) {
    for (long long end = now_ + ms; now_ < end;) {
      // The clock moves before Block, so each block is stamped with the time at its end.
      now_ += 200;
      t_.Block(voice, 200, now_, ring);
      Collect();
    }
    return *this;
  }
  // The phone ringing: a second of ring, two seconds of pause.
  Script& Ringing(long long ms) {
    // Each pass is one 3000 ms ring cycle, and the end is only checked between cycles. So
    // Ringing(6000) gives two rings, and Ringing(7000) gives three and finishes 9000 ms later.
    for (long long end = now_ + ms; now_ < end;) Wait(1000, false, true).Wait(2000);
    return *this;
  }
  Script& Finish() {
    // Collecting after Finish brings out calls still pending at shutdown, such as a caller ID with
    // no take, which the cases ending in Finish expect.
    t_.Finish();
    Collect();
    return *this;
  }
  Script& Id(const std::string& number, CallerId::Absence absence = CallerId::Absence::kNone) {
    // The signal is stamped with the current time and no time passes; chain a Wait to move the
    // clock.
    t_.Signal(Caller(number, absence), now_);
    Collect();
    return *this;
  }
  Script& Dial(const std::string& digits) {
    // Each digit is sent before its own 200 ms block, so ten digits take 2000 ms.
    for (char d : digits) {
      t_.Signal(Digit(d), now_);
      Wait(200);
    }
    return *this;
  }
  Script& Prefix(const std::string& prefix) {
    // Setting the prefix produces no actions, so nothing is collected here.
    t_.SetOutsidePrefix(prefix);
    return *this;
  }
  Script& Start() {
    // The take is stamped at now_ without the clock moving, so Start right after Id gives the take
    // the caller ID's own time.
    t_.TakeStarted(now_);
    Collect();
    return *this;
  }
  // `row_known`: the take's row was written (not kept for later), so it can be marked later.
  Script& End(bool row_known = true) {
    // Passing false means the take's row cannot be marked afterwards. The "row waits to be
    // written" case then expects a take-missed action at once, instead of an ended-take-missed one
    // later.
    t_.TakeEnded(now_, row_known);
    Collect();
    return *this;
  }
  // "caller:+0101234" (incoming) / "caller:>021234" (outgoing), "take-missed:+...", "missed:+...",
  // "ended-take-missed:+..."
  std::vector<std::string> got;

 private:
  // Drains the tracker's pending actions after every step into strings of the form documented on
  // got. Tests therefore compare the whole sequence, in order.
  void Collect() {
    for (const auto& a : t_.TakeActions()) {
      // Any kind not listed, the plain missed call, falls through to "missed:".
      const char* kind = a.kind == Kind::kTakeCaller         ? "caller:"
                         : a.kind == Kind::kTakeMissed       ? "take-missed:"
                         : a.kind == Kind::kEndedTakeMissed ? "ended-take-missed:"
                                                             : "missed:";
      std::string who = a.caller.number;
      // A private caller is shown in place of its number, giving "caller:+private" for a withheld
      // number.
      if (a.caller.absence == CallerId::Absence::kPrivate) who = "private";
      // '>' marks an outgoing call and '+' an incoming one; an outgoing take to 0212345678 becomes
      // "caller:>0212345678".
      got.push_back(kind + std::string(a.caller.outgoing ? ">" : "+") + who);
    }
  }
  // Each case builds its own Script, so each gets a fresh tracker and no state carries between
  // cases.
  LineCallTracker t_;
  // Milliseconds on the script's own clock, starting at zero. Only Wait moves it; Ringing and Dial
  // move it through Wait.
  long long now_ = 0;
};

// Each case runs its script on a fresh tracker and compares every collected action, in order, with
// want; an empty want means the tracker must stay silent.
TEST(LineCallTracker, IncomingCalls) {
  struct Case {
    const char* name;
    std::function<void(Script&)> run;
    std::vector<std::string> want;
  };
  // The "take after the window" case starts its take 31000 ms after the caller ID and expects a
  // separate missed call. The window the tracker keeps for a caller ID is therefore shorter than
  // that.
  const std::vector<Case> cases = {
      {"caller ID, then the take, answered",
       [](Script& s) { s.Wait(1000).Id("0101234").Wait(5000).Start().Wait(3000, true).Wait(2000).End(); },
       {"caller:+0101234"}},
      {"ring starts the take, caller ID in its first seconds, answered",
       [](Script& s) { s.Start().Wait(3000).Id("0101234").Wait(4000).Wait(2000, true).End(); },
       {"caller:+0101234"}},
      {"ring starts the take, caller ID, only rings: missed once the window is over",
       [](Script& s) { s.Start().Wait(3000).Id("0101234").Wait(20000).End().Wait(40000); },
       {"caller:+0101234", "ended-take-missed:+0101234"}},
      {"speech before the caller ID does not answer the call",
       [](Script& s) { s.Start().Wait(3000, true).Id("0101234").Wait(20000).End().Wait(40000); },
       {"caller:+0101234", "ended-take-missed:+0101234"}},
      {"the burst's take ends, answered at the fourth ring: one call with the number, none missed",
       [](Script& s) { s.Id("0212345678").Start().Ringing(6000).Wait(7000).End().Ringing(3000).Start().Wait(5000, true).End(); },
       {"caller:+0212345678", "caller:+0212345678"}},
      {"answered after the caller-ID window while it still rings",
       [](Script& s) { s.Id("0212345678").Ringing(42000).Start().Wait(5000, true).End(); },
       {"caller:+0212345678"}},
      {"the ringing stopped long before a take: another call",
       [](Script& s) { s.Id("0212345678").Ringing(12000).Wait(40000).Start().Wait(5000, true).End(); },
       {"missed:+0212345678"}},
      {"a take of rings alone when the program ends: that take was missed",
       [](Script& s) { s.Id("0101234").Start().Ringing(6000).End().Finish(); },
       {"caller:+0101234", "ended-take-missed:+0101234"}},
      {"a take of rings alone whose row waits to be written: missed at once; a later answer gets the number",
       [](Script& s) { s.Id("0101234").Start().Ringing(6000).End(false).Ringing(3000).Start().Wait(5000, true).End().Finish(); },
       {"caller:+0101234", "take-missed:+0101234", "caller:+0101234"}},
      {"a caller ID and no take when the program ends: missed",
       [](Script& s) { s.Id("0101234").Wait(3000).Finish(); }, {"missed:+0101234"}},
      {"caller ID and no take at all: one missed call after the window",
       [](Script& s) { s.Id("0101234").Wait(29000); s.Wait(2000).Wait(60000); },
       {"missed:+0101234"}},
      {"a take after the window is another call",
       [](Script& s) { s.Id("0101234").Wait(31000).Start().Wait(3000, true).End(); },
       {"missed:+0101234"}},
      {"caller ID late in a call (call waiting) leaves the take alone",
       [](Script& s) { s.Start().Wait(20000, true).Id("0207777").Wait(2000, true).End(); },
       {}},
      {"a withheld number",
       [](Script& s) { s.Id("", CallerId::Absence::kPrivate).Wait(1000).Start().Wait(3000, true).End(); },
       {"caller:+private"}},
      {"two callers before any take: the first is missed",
       [](Script& s) { s.Id("0101111").Wait(10000).Id("0102222").Wait(1000).Start().Wait(2000, true).End(); },
       {"missed:+0101111", "caller:+0102222"}},
      {"digits in an incoming call are not a number",
       [](Script& s) { s.Id("0101234").Start().Wait(2000, true).Dial("1234").Wait(5000).End(); },
       {"caller:+0101234"}},
      {"missed, then called back: the dial tone starts the take",
       [](Script& s) { s.Id("0212345678").Wait(12000).Start().Wait(1500, true).Dial("0212345678").Wait(8000, true).End(); },
       {"caller:+0212345678", "missed:+0212345678", "caller:>0212345678"}},
      {"missed, then called back: dialled before the take started",
       [](Script& s) { s.Id("0212345678").Wait(10000).Dial("0212345678").Wait(1000).Start().Wait(8000, true).End(); },
       {"caller:+0212345678", "missed:+0212345678", "caller:>0212345678"}},
      {"missed, then called back: the number was complete before the take",
       [](Script& s) { s.Id("0212345678").Wait(10000).Dial("0212345678").Wait(5000).Start().Wait(8000, true).End(); },
       {"missed:+0212345678", "caller:>0212345678"}},
      {"missed, then another number dialled at once",
       [](Script& s) { s.Id("0212345678").Wait(10000).Start().Dial("0317778888").Wait(8000, true).End(); },
       {"caller:+0212345678", "missed:+0212345678", "caller:>0317778888"}},
      {"a caller ID during a take is taken up by the next take",
       [](Script& s) { s.Start().Wait(20000, true).Id("0207777").Wait(2000, true).End().Wait(3000).Start().Wait(4000, true).End(); },
       {"caller:+0207777"}},
      {"a caller ID during a take that no take follows is missed",
       [](Script& s) { s.Start().Wait(20000, true).Id("0207777").Wait(2000, true).End().Wait(40000); },
       {"missed:+0207777"}},
      {"two calls from one number, apart, both missed",
       [](Script& s) { s.Id("0101234").Wait(15000).Id("0101234").Wait(40000); },
       {"missed:+0101234", "missed:+0101234"}},
      {"one caller ID read twice at once is one call",
       [](Script& s) { s.Id("0101234").Wait(1000).Id("0101234").Wait(40000); }, {"missed:+0101234"}},
  };
  // SCOPED_TRACE labels a failure with the case's name, since all cases share one test.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Script s;
    // The whole script runs before the comparison, so actions that appear late, such as missed
    // calls after a long Wait, are included.
    c.run(s);
    EXPECT_EQ(s.got, c.want);
  }
}

// Outgoing numbers come from digits dialled near the take's start. The empty-want cases list what
// must not become a number: two digits, digits long after the start or after speech, and letters.
TEST(LineCallTracker, OutgoingCalls) {
  struct Case {
    const char* name;
    std::function<void(Script&)> run;
    std::vector<std::string> want;
  };
  // In "the number ends with the take", Dial("114") sends digits at 0, 200 and 400 ms and End
  // comes at 600 ms. The take's end alone has to close the number.
  const std::vector<Case> cases = {
      {"dial tone starts the take, then the number",
       [](Script& s) { s.Start().Wait(1500).Dial("0212345678").Wait(8000, true).End(); }, {"caller:>0212345678"}},
      {"menu choices later in the call are not the number",
       [](Script& s) { s.Start().Dial("0212345678").Wait(8000, true).Dial("3").Wait(5000).Dial("12").End(); },
       {"caller:>0212345678"}},
      {"digits dialled just before the take",
       [](Script& s) { s.Dial("01098765432").Wait(5000).Start().Wait(3000, true).End(); }, {"caller:>01098765432"}},
      {"the number ends with the take", [](Script& s) { s.Start().Dial("114").End(); }, {"caller:>114"}},
      {"two digits are not a number", [](Script& s) { s.Start().Dial("12").Wait(8000).End(); }, {}},
      {"a first digit long after the start is not the number",
       [](Script& s) { s.Start().Wait(20000, true).Dial("0212345678").Wait(5000).End(); }, {}},
      {"digits after speech (a transfer to an extension) are not the number",
       [](Script& s) { s.Start().Wait(6000, true).Dial("123").Wait(5000, true).End(); }, {}},
      {"a dial tone before the number",
       [](Script& s) { s.Start().Wait(2500, true).Dial("0212345678").Wait(8000, true).End(); }, {"caller:>0212345678"}},
      {"a DTMF caller ID's digits are not dialled",
       [](Script& s) { s.Dial("A0212345678").Id("0212345678").Wait(2000).Start().Wait(3000, true).End(); },
       {"caller:+0212345678"}},
      {"letters make no number", [](Script& s) { s.Start().Dial("B12345").Wait(5000).End(); }, {}},
      {"the outside-line prefix is left off a number",
       [](Script& s) { s.Prefix("9").Start().Dial("90212345678").Wait(8000, true).End(); }, {"caller:>0212345678"}},
      {"an extension number that begins with the prefix stays whole",
       [](Script& s) { s.Prefix("9").Start().Dial("912").Wait(8000, true).End(); }, {"caller:>912"}},
  };
  // Uses the same driver as IncomingCalls, so a failing case is named by SCOPED_TRACE and shows
  // its full action list.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Script s;
    c.run(s);
    EXPECT_EQ(s.got, c.want);
  }
}

}  // namespace
