// The one place the product version is written; version.rc reads it.
#pragma once
#define TBP_VERSION_MAJOR 1
#define TBP_VERSION_MINOR 8
#define TBP_VERSION_TEXT "1.8"
