#pragma once
// Whether the machine is online, for the start-up update check.

// True when NetworkManager says the machine has a connection (a local network counts, as a LAN
// connection does). Where it does not run or does not know, true when a non-loopback interface is
// up with an address.
bool IsInternetConnected();

// The fallback alone: a non-loopback interface that is up and running and has an address.
bool AnyOutsideInterfaceUp();
