/*
 * Checks that ResolveHost looks up the host at the front of a text, which ends at '/', '\\' or a
 * blank, and returns addresses, texts starting with a digit, unknown names and empty text
 * unresolved; HostPart keeps the given count of leading characters.
 */
#include "config/resolve_host.h"

#include <gtest/gtest.h>

namespace {

TEST(ResolveHost, NamesResolveAndOtherTextsStayAsTheyAre) {
  EXPECT_EQ(ResolveHost("localhost", 42), "127.0.0.1");
  EXPECT_EQ(ResolveHost("localhost/var/db", 42), "127.0.0.1");
  EXPECT_EQ(ResolveHost("localhost\\share", 42), "127.0.0.1");
  EXPECT_EQ(ResolveHost("localhost more text", 42), "127.0.0.1");
  EXPECT_EQ(ResolveHost("192.168.10.20", 42), "192.168.10.20");
  EXPECT_EQ(ResolveHost("10.0.0.1/srv/db", 42), "10.0.0.1");
  EXPECT_EQ(ResolveHost("1host", 42), "1host");  // no lookup for a text not starting with a letter
  EXPECT_EQ(ResolveHost("no-such-host.invalid", 42), "no-such-host.invalid");
  EXPECT_EQ(ResolveHost("", 42), "");
  EXPECT_EQ(HostPart("abcdef", 3), "abc");
}

}  // namespace
