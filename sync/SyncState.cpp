/*
 * Keeps the sync's state as one compact JSON object (a version, the settings, the sync token and
 * one object per synced card), and makes the digests by which entries and cards are paired.
 * Digests are written as base64 without trailing "=", and read back the same way. WriteSyncState
 * writes through DurableFile::replace. ReadSyncState empties its state before anything else, so a
 * missing file leaves an empty state, and an error leaves the state it had filled up to the error.
 */
#include "sync/SyncState.h"

#include "platform/DurableFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Sixteen bytes of SHA-256: no two of a book's texts meet by chance.
QByteArray digestOf(const QByteArray &bytes)
{
    // A SHA-256 digest is 32 bytes; the state keeps its first 16.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).left(16);
}

// The read refuses any other version, and a file with no version too, since toInt then gives 0.
constexpr int StateVersion = 1;

QString text(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::OmitTrailingEquals));
}

QByteArray bytes(const QJsonValue &value)
{
    return QByteArray::fromBase64(value.toString().toLatin1(), QByteArray::OmitTrailingEquals);
}

} // namespace

EntryDigest DigestOf(const PhoneEntry &entry)
{
    EntryDigest digest;
    QByteArray all;
    // Each text also gets its own digest in texts[i], in this order of Name, Address, Notes,
    // Phones.
    const QString *texts[4] = {&entry.Name, &entry.Address, &entry.Notes, &entry.Phones};
    for (int i = 0; i < 4; ++i) {
        const QByteArray utf8 = texts[i]->toUtf8();
        digest.texts[size_t(i)] = digestOf(utf8);
        // The UTF-8 length before each text keeps the boundaries: Name "ab" and an empty Address
        // join as "2:ab0:", but an empty Name and Address "ab" as "0:2:ab", so moving text between
        // fields changes the whole digest.
        all.append(QByteArray::number(utf8.size())).append(':').append(utf8);
    }
    digest.whole = digestOf(all);
    return digest;
}

QString ReadSyncState(const QString &path, SyncState &state)
{
    state = {};
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("The sync's state %1 cannot be read: %2.").arg(path, file.errorString());
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    const QJsonObject root = document.object();
    // document.object() is empty for a document that is no object, so root is safe to read even
    // before this check.
    if (document.isNull() || !document.isObject() || root.value(QLatin1String("version")).toInt() != StateVersion)
        return QStringLiteral("The sync's state %1 is damaged or from another version; move it away to sync this book "
                              "afresh (equal contacts are paired again, none is lost).")
            .arg(path);
    state.settings.addressBook = root.value(QLatin1String("addressBook")).toString();
    state.settings.user = root.value(QLatin1String("user")).toString();
    state.settings.trustedCertificate = root.value(QLatin1String("trustedCertificate")).toString();
    state.syncToken = root.value(QLatin1String("syncToken")).toString().toUtf8();
    const QJsonArray cards = root.value(QLatin1String("cards")).toArray();
    state.cards.reserve(size_t(cards.size()));
    for (const QJsonValue &value : cards) {
        const QJsonObject card = value.toObject();
        SyncedCard synced;
        synced.href = card.value(QLatin1String("href")).toString();
        synced.etag = card.value(QLatin1String("etag")).toString().toUtf8();
        synced.uid = card.value(QLatin1String("uid")).toString();
        // A card without "at" reads as -1, the same as a SyncedCard's default.
        synced.position = card.value(QLatin1String("at")).toInt(-1);
        synced.digest.whole = bytes(card.value(QLatin1String("entry")));
        synced.unsent = bytes(card.value(QLatin1String("unsent")));
        const QJsonArray texts = card.value(QLatin1String("texts")).toArray();
        // A card with fewer than four text digests keeps the rest empty.
        for (int i = 0; i < 4 && i < texts.size(); ++i)
            synced.digest.texts[size_t(i)] = bytes(texts[i]);
        // One card without an href or a whole digest fails the whole read; the cards before it
        // stay in state.cards.
        if (synced.href.isEmpty() || synced.digest.whole.isEmpty())
            return QStringLiteral("The sync's state %1 is damaged; move it away to sync this book afresh.").arg(path);
        state.cards.push_back(std::move(synced));
    }
    return {};
}

QString WriteSyncState(const QString &path, const SyncState &state)
{
    QJsonArray cards;
    for (const SyncedCard &synced : state.cards) {
        QJsonArray texts;
        for (const QByteArray &digest : synced.digest.texts)
            texts.append(text(digest));
        QJsonObject card{{QLatin1String("href"), synced.href},
                         {QLatin1String("etag"), QString::fromUtf8(synced.etag)},
                         {QLatin1String("uid"), synced.uid},
                         {QLatin1String("at"), synced.position},
                         {QLatin1String("entry"), text(synced.digest.whole)},
                         {QLatin1String("texts"), texts}};
        // "unsent" is written only when it holds something; reading a card without it gives an
        // empty one, so it comes back unchanged.
        if (!synced.unsent.isEmpty())
            card.insert(QLatin1String("unsent"), text(synced.unsent));
        cards.append(card);
    }
    const QJsonObject root{{QLatin1String("version"), StateVersion},
                           {QLatin1String("addressBook"), state.settings.addressBook},
                           {QLatin1String("user"), state.settings.user},
                           {QLatin1String("trustedCertificate"), state.settings.trustedCertificate},
                           {QLatin1String("syncToken"), QString::fromUtf8(state.syncToken)},
                           {QLatin1String("cards"), cards}};
    const DurableFile::Result written = DurableFile::replace(path, QJsonDocument(root).toJson(QJsonDocument::Compact));
    switch (written.kind) {
    case DurableFile::Result::Replaced:
    // An unconfirmed replace still counts as written: no error is returned.
    case DurableFile::Result::ReplacedUnconfirmed:
        return {};
    case DurableFile::Result::Busy:
        return QStringLiteral("The sync's state %1 was not written: another copy of the program held it.").arg(path);
    case DurableFile::Result::ChangedMeanwhile:
    // ChangedMeanwhile and Failed fall through to the message with the replace's own reason.
    case DurableFile::Result::Failed:
        break;
    }
    return QStringLiteral("The sync's state %1 was not written: %2.").arg(path, written.reason);
}

QString SyncSettings::certificateTrustedFor(const QUrl &address) const
{
    const QUrl kept(addressBook);
    return address.host() == kept.host() && address.port() == kept.port() ? trustedCertificate : QString();
}
