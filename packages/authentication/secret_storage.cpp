#include "authentication/secret_storage.h"

#include <QTimer>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>
#include <qt6keychain/keychain.h>

#include <chrono>
#include <memory>

namespace authentication {

namespace {

// Jobs are deleted by us after their result has been read.
template <typename JobType>
std::unique_ptr<JobType> makeJob(const QString& service, const QString& key)
{
    auto job = std::make_unique<JobType>(service);
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

QCoro::Task<void> finish(QKeychain::Job& job)
{
    // Started from the event loop, so even a job that finishes at once is
    // seen by the connection the await makes.
    QTimer::singleShot(0, &job, &QKeychain::Job::start);
    co_await qCoro(&job, &QKeychain::Job::finished);
}

[[noreturn]] void fail(const QKeychain::Job& job)
{
    throw SecretStorageFailure("secure storage: " + job.errorString().toStdString());
}

} // namespace

KeychainSecretStorage::KeychainSecretStorage(QString service) : service_(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainSecretStorage::readSecret(QString key)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(service_, key);
    co_await finish(*job);
    if (job->error() == QKeychain::EntryNotFound) {
        co_return std::nullopt;
    }
    if (job->error() != QKeychain::NoError) {
        fail(*job);
    }
    co_return job->textData();
}

QCoro::Task<void> KeychainSecretStorage::writeSecret(QString key, QString value)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(service_, key);
    job->setTextData(value);
    co_await finish(*job);
    if (job->error() != QKeychain::NoError) {
        fail(*job);
    }
}

QCoro::Task<void> KeychainSecretStorage::deleteSecret(QString key)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(service_, key);
    co_await finish(*job);
    // Deleting what is not there leaves the wanted state.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
        fail(*job);
    }
}

QCoro::Task<void> MemorySecretStorage::begin(const char* operation)
{
    if (!completeLater) {
        co_return;
    }
    journal << QString::fromLatin1(operation) + QStringLiteral(" begins");
    // Long enough that a caller who saw the step begin can still overlap it
    // on a loaded machine.
    co_await QCoro::sleepFor(std::chrono::milliseconds(60));
}

void MemorySecretStorage::end(const char* operation)
{
    if (completeLater) {
        journal << QString::fromLatin1(operation) + QStringLiteral(" ends");
    }
}

QCoro::Task<std::optional<QString>> MemorySecretStorage::readSecret(QString key)
{
    co_await begin("read");
    end("read");
    if (failReads) {
        throw SecretStorageFailure("secure storage read refused");
    }
    const auto found = entries.constFind(key);
    co_return found == entries.constEnd() ? std::nullopt : std::optional<QString>(*found);
}

QCoro::Task<void> MemorySecretStorage::writeSecret(QString key, QString value)
{
    co_await begin("write");
    end("write");
    if (failWrites) {
        throw SecretStorageFailure("secure storage write refused");
    }
    entries.insert(key, value);
}

QCoro::Task<void> MemorySecretStorage::deleteSecret(QString key)
{
    co_await begin("delete");
    end("delete");
    if (failDeletes) {
        throw SecretStorageFailure("secure storage delete refused");
    }
    entries.remove(key);
}

} // namespace authentication
