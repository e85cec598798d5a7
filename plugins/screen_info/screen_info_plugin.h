/*
 * Declares the entry point that puts monitor geometry on a channel.
 */
#pragma once

#include "engine/embedding.h"

void screen_info_plugin_register_with_registrar(EnginePluginRegistrar* registrar);
