#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

// A user-interface element of another application, as the accessibility back
// end saw it when it took the keyboard focus. A cheap value: copies share the
// back end's reference to the live element.
class AccessibleElement
{
public:
    // The back end's reference to the live element; it keeps the element
    // addressable for later reads.
    class Handle
    {
    public:
        virtual ~Handle() = default;
    };

    AccessibleElement() = default;
    AccessibleElement(quint64 identity, QString role, QString roleDescription, bool isPasswordRole,
        std::shared_ptr<const Handle> handle = {}, qint64 processId = 0)
        : m_identity(identity)
        , m_role(std::move(role))
        , m_roleDescription(std::move(roleDescription))
        , m_isPasswordRole(isPasswordRole)
        , m_processId(processId)
        , m_handle(std::move(handle))
    { }
    // An element whose application did not tell its role in time: it may be
    // a password field as well as any other.
    static AccessibleElement withUntoldRole(quint64 identity, std::shared_ptr<const Handle> handle, qint64 processId)
    {
        AccessibleElement element(identity, QString(), QString(), false, std::move(handle), processId);
        element.m_isRoleTold = false;
        return element;
    }

    // Equal for two sightings of the same element, different for two elements.
    quint64 identity() const { return m_identity; }
    // The back end's role name, e.g. "text" or "password text".
    const QString &role() const { return m_role; }
    // The role as the desktop describes it to the user.
    const QString &roleDescription() const { return m_roleDescription; }
    // The element's role is the platform's password-field role.
    bool isPasswordRole() const { return m_isPasswordRole; }
    bool isRoleTold() const { return m_isRoleTold; }
    // False where the element's application said that it is not on screen
    // (a list or menu of a hidden window): what happens there is not typing.
    bool isShown() const { return m_isShown; }
    AccessibleElement hidden() const
    {
        AccessibleElement element = *this;
        element.m_isShown = false;
        return element;
    }
    // The process of the element's application when it took the focus; 0
    // when the back end could not tell.
    qint64 processId() const { return m_processId; }
    const Handle *handle() const { return m_handle.get(); }

    friend bool operator==(const AccessibleElement &a, const AccessibleElement &b)
    {
        return a.m_identity == b.m_identity;
    }

private:
    quint64 m_identity = 0;
    QString m_role;
    QString m_roleDescription;
    bool m_isPasswordRole = false;
    bool m_isRoleTold = true;
    bool m_isShown = true;
    qint64 m_processId = 0;
    std::shared_ptr<const Handle> m_handle;
};
