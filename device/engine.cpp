/*
 * Gathers the four linked device-library functions into one Engine, built once.
 */
#include "engine.h"

const Engine& LinkedEngine() {
  // Built on the first call and shared by every later caller.
  static const Engine linked{engine_open, engine_close, engine_merge_file, engine_read_key};
  return linked;
}
