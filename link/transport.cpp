/*
 * Drains arrived bytes in 512-byte reads until none remain or a read yields nothing.
 */
#include "link/transport.h"

namespace korvalix {

void Transport::discardInput()
{
    char sink[512];
    while (bytesAvailable() > 0 && read(sink, qint64(sizeof sink)) > 0) {
    }
}

}  // namespace korvalix
