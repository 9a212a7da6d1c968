// Scream Tracker 3 S3M files, plain or inside an Unreal package: detection, loading and description.
#include "loaders.h"
#include "modfile.h"

int detect_s3m_module(const char *path) { return -1; }
int find_s3m_in_umx(const char *path) { return -1; }
KAPLO *load_s3m_module(const char *path, int offset) { return nullptr; }
int describe_s3m_module(const char *path, int offset, MODULE_SUMMARY *out) { return -1; }
