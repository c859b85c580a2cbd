// libFuzzer harness for the HEX firmware reader: any file content must end in
// a result, never in a crash, a hang or a write outside the image buffers,
// and a successful read must be self-consistent.

#include "core/firmware/hexfile.h"

#include <QBuffer>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    for (quint32 window : {HexFile::AppWindowStartR3C, HexFile::AppWindowStartR1C2C}) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly | QIODevice::Text);
        HexFile::Image image;
        if (HexFile::read(buffer, window, &image) != HexFile::Error::None)
            continue;
        if (image.info.size() != HexFile::InfoAreaSize)
            std::abort();
        if (image.appSize != quint32(image.app.size()) || image.appSize > 65536)
            std::abort();
        quint32 sum = 0;
        for (char c : image.app)
            sum += quint8(c);
        if (sum != image.checksum)
            std::abort();
    }
    return 0;
}
