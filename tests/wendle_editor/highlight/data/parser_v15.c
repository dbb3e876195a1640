/*
 * Defines two parser constants, language version 15 and one state.
 */
#include "tree_sitter/parser.h"

#define LANGUAGE_VERSION 15
#define STATE_COUNT 1
