#include "RichEdit.h"
