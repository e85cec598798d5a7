/*
 * Declares the one function that takes the engine's plugin registrar.
 */
#pragma once

#include "engine/embedding.h"

void window_theming_plugin_register_with_registrar(EnginePluginRegistrar* registrar);
