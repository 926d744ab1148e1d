#pragma once
// Whether the machine is online, for the start-up update check.

// True when the system's network state says the machine has a connection (a local network
// counts, as a LAN connection does). Where no network-state backend loads (no network service
// running), true when a non-loopback interface is up with an address.
// Call on the thread of the QCoreApplication.
bool IsInternetConnected();

// The fallback alone: a non-loopback interface that is up and running and has an address.
bool AnyOutsideInterfaceUp();
