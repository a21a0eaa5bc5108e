// The rules never name the system; os/os.h is for the layers that must.
#include <unistd.h>
