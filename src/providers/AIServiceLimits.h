#pragma once

#include <chrono>

// How long a prompt may take. Tests shorten them; the product uses the
// defaults, which bound a prompt with fallback at about 40 seconds.
struct AIServiceLimits
{
    // The on-device model's whole generation.
    std::chrono::milliseconds onDeviceGeneration = std::chrono::seconds(20);
    // One whole exchange with the local model server.
    std::chrono::milliseconds serverExchange = std::chrono::seconds(20);
    // The longest pause of the local model server within an exchange.
    std::chrono::milliseconds serverIdle = std::chrono::seconds(15);
};
