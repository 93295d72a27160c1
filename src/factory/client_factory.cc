#include "factory/client_factory.h"
