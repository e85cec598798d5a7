/*
 * Declares the entry point that puts desktop settings on a channel.
 */
#pragma once

#include "engine/embedding.h"

void gtk_integration_plugin_register_with_registrar(EnginePluginRegistrar* registrar);
