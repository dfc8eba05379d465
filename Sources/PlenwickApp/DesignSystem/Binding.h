#pragma once
// Two-way bindings between a view and state its owner keeps. A component holds a Binding<T>
// (the owner's getter and setter, and optionally a way to hear of changes) instead of a copy of
// the value: it reads through the binding when it draws and writes through it on input, so the
// owner's state is the only truth. `Observable<T>` is the small owner-side holder for state a
// screen keeps itself (an open section, a search text); AppModel properties bind with
// Binding<T>::of. GUI thread only.

#include <QMetaObject>
#include <QObject>
#include <functional>
#include <memory>
#include <type_traits>

namespace plenwick {

// Emits changed() whenever the value it stands for changes.
class ChangeNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void changed();
};

template <typename T>
class Binding {
public:
    using Getter = std::function<T()>;
    using Setter = std::function<void(const T&)>;
    // Calls `callback` (with `context` as the connection's receiver) whenever the owner's value
    // changes, and returns the connection.
    using Subscribe = std::function<QMetaObject::Connection(QObject* context, std::function<void()> callback)>;

    // A binding that always reads a default T and ignores writes.
    Binding() : m_get([] { return T{}; }), m_set([](const T&) {}) {}
    Binding(Getter get, Setter set, Subscribe subscribe = {})
        : m_get(std::move(get)), m_set(std::move(set)), m_subscribe(std::move(subscribe))
    {
    }

    // A fixed value: reads `value`, ignores writes (pictures, previews).
    static Binding constant(const T& value)
    {
        return Binding([value] { return value; }, [](const T&) {});
    }

    // A property of a QObject owner with a getter, a setter and a change signal, each a member of
    // the owner's class or of a class it derives from.
    template <typename Owner, typename Getter, typename Result, typename Setter, typename Argument, typename Changed,
              typename... SignalArgs>
    static Binding of(Owner* owner, Result (Getter::*getter)() const, void (Setter::*setter)(Argument),
                      void (Changed::*changed)(SignalArgs...))
    {
        static_assert(
            std::is_base_of_v<Getter, Owner> && std::is_base_of_v<Setter, Owner> && std::is_base_of_v<Changed, Owner>);
        return Binding([owner, getter] { return T((owner->*getter)()); },
                       [owner, setter](const T& value) { (owner->*setter)(value); },
                       [owner, changed](QObject* context, std::function<void()> callback) {
                           return QObject::connect(owner, changed, context, [callback] { callback(); });
                       });
    }

    T value() const { return m_get(); }
    void setValue(const T& value) const { m_set(value); }

    // Lets `context` hear of changes the owner makes; nothing for a binding without a way to
    // hear of them (the owner then asks the view to refresh).
    QMetaObject::Connection watch(QObject* context, std::function<void()> callback) const
    {
        return m_subscribe ? m_subscribe(context, std::move(callback)) : QMetaObject::Connection();
    }

private:
    Getter m_get;
    Setter m_set;
    Subscribe m_subscribe;
};

// A value a screen owns, with change notification, to hand to components as a binding.
template <typename T>
class Observable {
public:
    explicit Observable(T initial = T{}) : m_value(std::make_shared<T>(std::move(initial))) {}

    const T& value() const { return *m_value; }
    void setValue(const T& value)
    {
        if (*m_value == value)
            return;
        *m_value = value;
        Q_EMIT m_notifier->changed();
    }
    ChangeNotifier* notifier() const { return m_notifier.get(); }

    // A binding over this value. It stays usable after this holder is gone (it reads the last
    // value and no longer notifies), so a view outliving its screen by a moment cannot crash.
    Binding<T> binding() const
    {
        std::shared_ptr<T> value = m_value;
        std::weak_ptr<ChangeNotifier> notifier = m_notifier;
        return Binding<T>([value] { return *value; },
                          [value, notifier](const T& next) {
                              if (*value == next)
                                  return;
                              *value = next;
                              if (auto n = notifier.lock())
                                  Q_EMIT n->changed();
                          },
                          [notifier](QObject* context, std::function<void()> callback) {
                              auto n = notifier.lock();
                              return n ? QObject::connect(n.get(), &ChangeNotifier::changed, context,
                                                          [callback] { callback(); })
                                       : QMetaObject::Connection();
                          });
    }

private:
    std::shared_ptr<T> m_value;
    std::shared_ptr<ChangeNotifier> m_notifier = std::make_shared<ChangeNotifier>();
};

} // namespace plenwick
