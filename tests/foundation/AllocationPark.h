#pragma once
// Stops one chosen thread for good inside its next allocation, before anything is allocated: a thread stopped
// there holds whatever locks its caller took and no lock of the heap, so it can be killed (or left waiting) to
// show how the program copes with a lock holder that never comes back. The test program that links this file
// gets its operator new.

#include <windows.h>

// From now on, the calling thread parks at its next allocation and sets parked (an event) when it gets there. It
// stays parked for good, or, given release (an event), until release is set, and then allocates and goes on.
void ParkAtNextAllocation(HANDLE parked, HANDLE release = nullptr);
// No thread parks any more (a thread already parked stays so).
void StopParking();
