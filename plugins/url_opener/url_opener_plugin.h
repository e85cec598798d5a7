/*
 * Declares the entry point that puts URL opening on a channel.
 */
#pragma once

#include "engine/embedding.h"

void url_opener_plugin_register_with_registrar(EnginePluginRegistrar* registrar);
