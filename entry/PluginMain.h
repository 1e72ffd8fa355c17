/*
 * Declares the C entry point through which the editor sends its requests and gets back a result
 * code.
 */
#pragma once

#include <cstdint>

#include "host/HostCallBlock.h"

#ifdef _WIN32
#define MIRELLE_EXPORT extern "C" __declspec(dllexport)
#else
#define MIRELLE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

MIRELLE_EXPORT void PluginMain(int16_t selector, mirelle::HostCallBlock* callBlock,
                               intptr_t* data, int16_t* result);
