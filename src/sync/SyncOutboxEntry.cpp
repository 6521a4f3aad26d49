#include "sync/SyncOutboxEntry.h"

#include "base/Json.h"

#include <array>

namespace {

struct KindKey
{
    SyncOutboxEntry::Kind kind;
    const char *key;
};

// In the order of the kinds.
constexpr std::array kindKeys {
    KindKey {SyncOutboxEntry::Kind::Change, "change"},
    KindKey {SyncOutboxEntry::Kind::Deletion, "deletion"},
    KindKey {SyncOutboxEntry::Kind::ChangeAcknowledged, "acknowledgedChange"},
    KindKey {SyncOutboxEntry::Kind::DeletionAcknowledged, "acknowledgedDeletion"},
};

const char *keyOf(SyncOutboxEntry::Kind kind)
{
    return kindKeys[std::size_t(kind)].key;
}

} // namespace

bool SyncOutboxEntry::applyTo(SyncOutboxState &state) const
{
    const auto enqueue = [&](QHash<QUuid, quint64> &into, QHash<QUuid, quint64> &outOf) {
        into.insert(id, generation);
        outOf.remove(id);
        state.nextGeneration = generation;
        return true;
    };
    const auto acknowledge = [&](QHash<QUuid, quint64> &map) {
        const auto found = map.constFind(id);
        if (found == map.cend() || *found != generation)
            return false;
        map.remove(id);
        return true;
    };
    switch (kind) {
    case Kind::Change:
        return enqueue(state.changes, state.deletions);
    case Kind::Deletion:
        return enqueue(state.deletions, state.changes);
    case Kind::ChangeAcknowledged:
        return acknowledge(state.changes);
    case Kind::DeletionAcknowledged:
        return acknowledge(state.deletions);
    }
    return false;
}

QByteArray SyncOutboxEntry::toLine() const
{
    Json object = Json::object();
    object[keyOf(kind)] = JsonText::uuidText(id).toStdString();
    object["generation"] = generation;
    return JsonText::compact(object) + '\n';
}

std::variant<SyncOutboxEntry, QString> SyncOutboxEntry::fromLine(const QByteArray &line)
{
    try {
        const Json object = JsonText::parse(line);
        if (!object.is_object() || object.size() != 2)
            return QStringLiteral("An outbox log line is not an object of two keys.");
        const auto generation = object.find("generation");
        if (generation == object.end() || !generation->is_number_unsigned())
            return QStringLiteral("An outbox log line has no unsigned generation.");
        for (const KindKey &entry : kindKeys) {
            const auto found = object.find(entry.key);
            if (found == object.end())
                continue;
            const std::optional<QUuid> id = found->is_string()
                ? JsonText::parseUuid(QString::fromStdString(found->get<std::string>()))
                : std::nullopt;
            if (!id)
                return QStringLiteral("An outbox log line names no valid id.");
            return SyncOutboxEntry {entry.kind, *id, generation->get<quint64>()};
        }
        return QStringLiteral("An outbox log line has no known kind.");
    } catch (const JsonDecodeError &error) {
        return QStringLiteral("An outbox log line could not be read: ") + error.message();
    }
}

std::optional<QString> SyncOutboxEntry::replay(const QByteArray &log, SyncOutboxState &state)
{
    qsizetype start = 0;
    for (qsizetype end = log.indexOf('\n'); end >= 0; start = end + 1, end = log.indexOf('\n', start)) {
        const auto entry = fromLine(log.sliced(start, end - start));
        if (const QString *error = std::get_if<QString>(&entry))
            return *error;
        std::get<SyncOutboxEntry>(entry).applyTo(state);
    }
    return std::nullopt;
}
