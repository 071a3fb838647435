#include "device_test_support.h"
