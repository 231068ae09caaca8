// Renders the program's SVG icon into a square PNG of the given size, for the icon themes that
// want bitmaps: korvex-icon-render <icon.svg> <size> <out.png>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <charconv>
#include <cstdio>
#include <cstring>

int main(int argc, char* argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: korvex-icon-render <icon.svg> <size> <out.png>\n");
        return 2;
    }
    QGuiApplication application(argc, argv);
    int size = 0;
    const char* sizeEnd = argv[2] + std::strlen(argv[2]);
    const bool sizeRead = std::from_chars(argv[2], sizeEnd, size).ptr == sizeEnd;
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid() || !sizeRead || size < 1 || size > 1024) {
        std::fprintf(stderr, "korvex-icon-render: cannot render %s at %s pixels\n", argv[1], argv[2]);
        return 1;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    if (!image.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "korvex-icon-render: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
