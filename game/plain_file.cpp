// Opening a save file only when it is a plain file, without ever waiting on a named pipe or a device.
#include "plain_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FILE *open_plain_file(const char *name, const char *mode)
{
    const bool writing = mode[0] == 'w';
    // Not emptied on opening: only once it is known to be a plain file.
    const int flags = writing ? O_WRONLY | O_CREAT : O_RDONLY;
    int fd;
    do
        fd = open(name, flags | O_NONBLOCK | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return nullptr;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        errno = EINVAL;
        return nullptr;
    }
    // Reads and writes of a plain file wait as they always do.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE *file = writing && ftruncate(fd, 0) != 0 ? nullptr : fdopen(fd, mode);
    if (!file) {
        const int error = errno;
        close(fd);
        errno = error;
    }
    return file;
}
