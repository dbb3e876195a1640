/*
 * Defines two parser constants, language version 12 and one state.
 */
#include "tree_sitter/parser.h"

#define LANGUAGE_VERSION 12
#define STATE_COUNT 1
