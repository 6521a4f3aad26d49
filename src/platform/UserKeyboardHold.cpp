#include "platform/UserKeyboardHold.h"

UserKeyboardHold::~UserKeyboardHold() = default;
