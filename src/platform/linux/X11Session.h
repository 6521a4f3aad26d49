#pragma once

// Whether an X11 display can be reached: $DISPLAY is set and its server
// answers. The application needs one; without it it says so and exits.
bool canReachX11Display();
