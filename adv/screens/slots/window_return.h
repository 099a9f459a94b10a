// The system menu closes the message window before it opens the slot or settings screen; it asks
// here that the window come back when that screen closes. The screen takes the request as it is
// made (one request serves one screen).
#pragma once

void RequestWindowReturn();
// Whether a request is waiting; clears it.
bool TakeWindowReturnRequest();
