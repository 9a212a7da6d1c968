// Saving a file whole: a new file beside the old one, flushed to disk, then renamed over it.
#include "replace_file.h"

#include <string>
#include <unistd.h>

bool (*before_replacing_file)(const char *new_name) = nullptr;

bool replace_file(const char *name, void (*write_contents)(FILE *file))
{
    // The rename needs only the folder's permission: a file the player made
    // read-only would be replaced where writing it in place is refused.
    if (access(name, F_OK) == 0 && access(name, W_OK) != 0)
        return false;
    const std::string new_name = std::string(name) + ".new";
    FILE *file = fopen(new_name.c_str(), "wb");
    if (!file)
        return false;
    write_contents(file);
    bool saved = ferror(file) == 0 && fflush(file) == 0 && fsync(fileno(file)) == 0;
    saved = fclose(file) == 0 && saved;
    saved = saved && (!before_replacing_file || before_replacing_file(new_name.c_str()));
    saved = saved && rename(new_name.c_str(), name) == 0;
    if (!saved)
        remove(new_name.c_str());
    return saved;
}
