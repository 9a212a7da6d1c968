// Saving a file whole where that keeps the file what it was: a new file beside the old one, flushed to disk, then renamed over it; in place otherwise.
#include "replace_file.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "plain_file.h"

bool (*before_replacing_file)(const char *new_name) = nullptr;

// Fills an open file and gets it to disk; closes it. False on any failure.
static bool write_and_close(FILE *file, void (*write_contents)(FILE *file))
{
    write_contents(file);
    bool saved = ferror(file) == 0 && fflush(file) == 0 && fsync(fileno(file)) == 0;
    return fclose(file) == 0 && saved;
}

static std::string folder_of(const std::string &name)
{
    const size_t slash = name.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : name.substr(0, slash);
}

// A rename is recorded in the folder: it reaches the disk with the folder.
static void sync_folder(const std::string &folder)
{
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// Gives the new file the old one's permissions and owner; false when the
// owner cannot be kept (another user's file in a folder this user may write),
// where only writing in place keeps the file what it was.
static bool take_over_attributes(FILE *file, const struct stat &old)
{
    const int fd = fileno(file);
    struct stat made;
    if (fstat(fd, &made) != 0)
        return false;
    if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) && fchown(fd, old.st_uid, old.st_gid) != 0)
        return false;
    return fchmod(fd, old.st_mode & 07777) == 0;
}

enum SAVE_WAY { SAVE_REFUSED, SAVE_IN_PLACE, SAVE_BY_RENAME };

static SAVE_WAY choose_save_way(const char *name, struct stat *old, bool *had_file)
{
    *had_file = lstat(name, old) == 0;
    if (!*had_file)
        return errno == ENOENT ? SAVE_BY_RENAME : SAVE_REFUSED;
    // The link stays; the file it names takes the save (and is made when
    // missing, as opening the name for writing does).
    if (S_ISLNK(old->st_mode))
        return SAVE_IN_PLACE;
    // Writing in place checks the permission itself; the rename needs only
    // the folder's, and would replace a file the player made read-only.
    if (!S_ISREG(old->st_mode) || access(name, W_OK) != 0)
        return SAVE_REFUSED;
    if (old->st_nlink != 1 || access(folder_of(name).c_str(), W_OK | X_OK) != 0)
        return SAVE_IN_PLACE;
    return SAVE_BY_RENAME;
}

static bool save_in_place(const char *name, void (*write_contents)(FILE *file))
{
    FILE *file = open_plain_file(name, "wb");
    return file && write_and_close(file, write_contents);
}

bool replace_file(const char *name, void (*write_contents)(FILE *file))
{
    struct stat old;
    bool had_file;
    const SAVE_WAY way = choose_save_way(name, &old, &had_file);
    if (way == SAVE_REFUSED)
        return false;
    if (way == SAVE_IN_PLACE)
        return save_in_place(name, write_contents);

    const std::string new_name = std::string(name) + ".new";
    FILE *file = open_plain_file(new_name.c_str(), "wb");
    if (!file)
        return false;
    if (had_file && !take_over_attributes(file, old)) {
        fclose(file);
        remove(new_name.c_str());
        return save_in_place(name, write_contents);
    }
    bool saved = write_and_close(file, write_contents);
    saved = saved && (!before_replacing_file || before_replacing_file(new_name.c_str()));
    saved = saved && rename(new_name.c_str(), name) == 0;
    if (!saved) {
        remove(new_name.c_str());
        return false;
    }
    sync_folder(folder_of(name));
    return true;
}
