/*
 * Decodes a picture on a worker thread; take() and the destructor wait for it first, so `picture`
 * is never shared while being written.
 */
#include "ui/qt/utils/picture_loader.h"

#include <QImageReader>
#include <QThread>

#include <utility>

PictureLoader::PictureLoader(const QString& path)
    : worker(QThread::create([this, path] {
          QImageReader reader(path);
          picture = reader.read();
      })) {
    worker->start();
}

PictureLoader::~PictureLoader() {
    worker->wait();
}

QImage PictureLoader::take() {
    worker->wait();
    return std::exchange(picture, QImage());
}
