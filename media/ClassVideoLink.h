// What a class video's players need of the class they play in, handed down by the class window.
#pragma once

#include <functional>

class ClassOutbox;

struct ClassVideoLink
{
    // Sends the video's control messages to the class; null outside a class, and then nothing is sent.
    const ClassOutbox *outbox = nullptr;
    // Switches the own microphone into the class's channel or out of it; unset, the player leaves it alone.
    std::function<void(bool on)> microphone;
};
