#include "tree_sitter/parser.h"
