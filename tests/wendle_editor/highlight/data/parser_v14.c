/*
 * Defines two parser constants, language version 14 and one state.
 */
#include "tree_sitter/parser.h"

#define LANGUAGE_VERSION 14
#define STATE_COUNT 1
