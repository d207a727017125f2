#!/usr/bin/env python3
"""Writes the typed text accessors from the English message catalog.

    python3 generate_l10n.py --catalog messages_en.json --output DIR
                             [--clang-format PROGRAM --style .clang-format]

reads the English catalog and writes into DIR l10n.h and l10n.cpp (the accessor object S) and
l10n_qml.h and l10n_qml.cpp (its face for QML, the singleton S of the module "Kestrane"),
formatted with clang-format and the given style file. The build runs it (logic/CMakeLists.txt)
whenever the catalog or this script changes; the output is never committed.
"""

import argparse
import json
import os
import re
import subprocess

# Keys that only the catalogs hold: no screen reads them, so they get no accessor.
CATALOG_ONLY = {
    'button_discard_material', 'hide_uncircled_clips', 'homeFolders',
    'home_link_a_silverstack_project', 'home_refresh', 'login_repeat_password_hint',
    'login_set_password_button_text', 'navigationSwitchProject', 'navigationUsers',
    'only_uncircled_clips_in_this_view', 'settings_company_active', 'settings_company_projects',
    'settings_company_users', 'settings_downloader_enable_avid_bins_title',
    'settings_downloader_enabled_title', 'settings_project_client_aspect_ratio_title',
    'settings_section_company', 'settings_section_project', 'settings_uploader_enabled_title',
    'setttings_company_users_active', 'show_uncircled_clips',
}

# Parameter names of the accessors with arguments (in the order of the catalog's "args").
PARAMETERS = {
    'invite_permissions_for_project': ['projectName'],
    'invite_sending_invite_to_email': ['email'],
    'login_mfa_challenge': ['phoneHint'],
    'login_password_reset_link_has_been_sent': ['email'],
    'mfa_challenge_text': ['phoneNumber'],
    'mfa_retry_in_button': ['seconds'],
    'projects_archive_title': ['projectName'],
    'projects_archived_on': ['date'],
    'projects_created_on': ['date'],
    'projects_delete_title': ['projectName'],
    'projects_leave_title': ['projectName'],
    'projects_please_type_project_name': ['projectName'],
    'projects_project_archived': ['projectName'],
    'projects_project_restored': ['projectName'],
    'scene_title': ['sceneName'],
    'search_scene_suggestion': ['sceneName'],
    'users_removed_from_project': ['firstName', 'lastName'],
}

# Values that texts name through {@name}, and the C++ expression that supplies each.
REFERENCES = {'supportAddress': 'messages::supportContactAddress()'}

HEADER_NOTE = '// Written by generate_l10n.py from intl/messages_en.json; do not edit.\n'


def literal(text):
    escaped = (text.replace('\\', '\\\\').replace('"', '\\"').replace('\n', '\\n')
               .replace('\t', '\\t'))
    return 'QStringLiteral("%s")' % escaped


def expression(text, names, values):
    """A C++ expression building `text`, slots {x} replaced by values[names.index(x)]."""
    parts = []
    for piece in re.split(r'(\{@?[a-zA-Z]+\})', text):
        if not piece:
            continue
        m = re.fullmatch(r'\{(@?)([a-zA-Z]+)\}', piece)
        if m and m.group(1):
            parts.append(REFERENCES[m.group(2)])
        elif m:
            parts.append(values[names.index(m.group(2))])
        else:
            parts.append(literal(piece))
    if not parts:
        return 'QString()'
    if len(parts) == 1 and parts[0].startswith('QStringLiteral'):
        return parts[0]
    return 'QString(' + ' + '.join(parts) + ')' if len(parts) > 1 else 'QString(%s)' % parts[0]


def accessors(catalog):
    with open(catalog, encoding='utf-8') as f:
        messages = json.load(f)['messages']
    result = []
    for key in sorted(messages):
        if key in CATALOG_ONLY:
            continue
        value = messages[key]
        if isinstance(value, str):
            result.append({'key': key, 'kind': 'plain', 'text': value})
        elif 'other' in value:
            result.append({'key': key, 'kind': 'plural', 'args': value['args'],
                           'forms': {f: value.get(f) for f in ('zero', 'one', 'other')}})
        else:
            assert PARAMETERS[key] and len(PARAMETERS[key]) == len(value['args']), key
            result.append({'key': key, 'kind': 'args', 'args': value['args'], 'text': value['text']})
    missing = set(PARAMETERS) - {a['key'] for a in result if a['kind'] == 'args'}
    assert not missing, missing
    return result


def is_count(a):
    return a['kind'] == 'plural' or a['args'] == ['n']


def signature(a):
    if a['kind'] == 'plain':
        return ''
    if a['kind'] == 'plural':
        return 'int count'
    params = PARAMETERS[a['key']]
    if is_count(a):
        return 'int %s' % params[0]
    return ', '.join('const QString &%s' % p for p in params)


OUTPUT = '.'


def write(name, text):
    with open(os.path.join(OUTPUT, name), 'w', encoding='utf-8') as f:
        f.write(text)


def generate_s(items):
    decls = []
    defs = []
    for a in items:
        key = a['key']
        if a['kind'] == 'plain':
            decls.append('    QString %s() const;' % key)
            defs.append('QString S::%s() const\n{\n    return intl::message(%s, %s);\n}\n' % (
                key, expression(a['text'], [], []), literal(key)))
        elif a['kind'] == 'args':
            params = PARAMETERS[key]
            if is_count(a):
                values = ['QString::number(%s)' % params[0]]
            else:
                values = params
            decls.append('    QString %s(%s) const;' % (key, signature(a)))
            defs.append('QString S::%s(%s) const\n{\n    return intl::message(%s, %s, {%s});\n}\n' % (
                key, signature(a), expression(a['text'], a['args'], values), literal(key),
                ', '.join(params)))
        else:
            forms = a['forms']
            count = ['QString::number(count)']
            zero = ('std::optional<QString>(%s)' % expression(forms['zero'], a['args'], count)
                    if forms['zero'] is not None else 'std::nullopt')
            decls.append('    QString %s(int count) const;' % key)
            defs.append(
                'QString S::%s(int count) const\n{\n    return intl::plural(count, %s, %s,\n'
                '                        %s,\n                        %s);\n}\n' % (
                    key, literal(key), expression(forms['one'], a['args'], count),
                    expression(forms['other'], a['args'], count), zero))
    header = HEADER_NOTE + '''#pragma once
// The localised texts: one accessor per message key, named like the key and carrying the key's
// English text, which it shows wherever the current locale's catalog lacks the key.

#include "intl/locale_id.h"

#include <QCoroTask>
#include <QString>

#include <memory>

class QObject;

namespace kestrane::l10n {

class S
{
public:
    // The object made by the most recent completed load. Reading it before the first load has
    // completed is a programming error: it throws std::logic_error.
    static std::shared_ptr<S> current();
    // The texts for a screen element: those of the localisation scope it lives in (the QML
    // engine that created it or one of its parents). `of` throws std::logic_error where there is
    // no scope or no locale has been loaded; `maybeOf` yields null there.
    static std::shared_ptr<S> of(const QObject *context);
    static std::shared_ptr<S> maybeOf(const QObject *context);
    // Registers the locale's catalog, makes the locale the process default and completes with a
    // new S, which becomes current. A locale without a catalog still completes; its texts are
    // then the English ones.
    static QCoro::Task<std::shared_ptr<S>> load(intl::LocaleId locale);
    // The locale name that load gives a locale: the language code alone when the locale has no
    // country code, otherwise language, script and country joined by "_".
    static QString localeNameOf(const intl::LocaleId &locale);

    // Test support: forgets the current S.
    static void resetCurrentForTesting();

%s
};

} // namespace kestrane::l10n
''' % '\n'.join(decls)
    source = HEADER_NOTE + '''#include "generated/l10n/l10n.h"

#include "generated/intl/messages_all.h"
#include "intl/message_lookup.h"

namespace kestrane::l10n {

%s
} // namespace kestrane::l10n
''' % '\n'.join(defs)
    write('l10n.h', header)
    write('l10n.cpp', source)


def generate_qml(items):
    plain = [a for a in items if a['kind'] == 'plain']
    calls = [a for a in items if a['kind'] != 'plain']
    props = ['    Q_PROPERTY(QString %s READ %s NOTIFY localeChanged)' % (a['key'], a['key'])
             for a in plain]
    props += ['    Q_PROPERTY(QJSValue %s READ %s NOTIFY localeChanged)' % (a['key'], a['key'])
              for a in calls]
    getters = ['    QString %s() const { return m_texts.%s(); }' % (a['key'], a['key'])
               for a in plain]
    getters += ['    QJSValue %s() { return function(QStringLiteral("%s")); }' % (a['key'], a['key'])
                for a in calls]
    dispatch = []
    for a in calls:
        key = a['key']
        if a['kind'] == 'plural' or is_count(a):
            args = 'arguments.value(0).toInt()'
        else:
            args = ', '.join('arguments.value(%d).toString()' % i for i in range(len(a['args'])))
        dispatch.append('        {QStringLiteral("%s"),\n         [](const S &s, const QVariantList &arguments) '
                        '{ return s.%s(%s); }},' % (key, key, args))
    header = HEADER_NOTE + '''#pragma once
// The localised texts for QML: the singleton S of the module "Kestrane".
//
//   Text { text: S.login_password }                    a plain text is a property
//   Text { text: S.projects_archive_title(name) }      a text with arguments or a count is a
//                                                       function-valued property
//
// Every property announces a change when the process default locale changes, so bindings like
// the ones above follow the locale, the function-valued ones included.

#include "generated/l10n/l10n.h"

#include <QHash>
#include <QJSValue>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace kestrane::l10n {

class Strings : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(S)
    QML_SINGLETON
    Q_PROPERTY(QString localeName READ localeName NOTIFY localeChanged)
%s

public:
    explicit Strings(QJSEngine *engine, QObject *parent = nullptr);

    static Strings *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    // The current locale name ("en_US" until a locale has been loaded).
    QString localeName() const;
    // Loads the texts of a locale given by name ("de", "de_CH", "de-CH").
    Q_INVOKABLE void load(const QString &localeName);
    // The text of an accessor with arguments or a count; what the function-valued properties call.
    Q_INVOKABLE QString textFor(const QString &key, const QVariantList &arguments) const;

%s

Q_SIGNALS:
    void localeChanged();

private:
    QJSValue function(const QString &key);

    S m_texts;
    QJSEngine *m_engine;
    QHash<QString, QJSValue> m_functions;
};

} // namespace kestrane::l10n
''' % ('\n'.join(props), '\n'.join(getters))
    source = HEADER_NOTE + '''#include "generated/l10n/l10n_qml.h"

#include "intl/message_lookup.h"

#include <QJSEngine>
#include <QQmlEngine>

#include <functional>

namespace kestrane::l10n {
namespace {

using Accessor = std::function<QString(const S &, const QVariantList &)>;

const QHash<QString, Accessor> &accessors()
{
    static const QHash<QString, Accessor> table = {
%s
    };
    return table;
}

} // namespace

Strings::Strings(QJSEngine *engine, QObject *parent) : QObject(parent), m_engine(engine)
{
    connect(intl::LocaleNotifier::instance(), &intl::LocaleNotifier::defaultLocaleChanged, this,
            &Strings::localeChanged);
}

Strings *Strings::create(QQmlEngine *, QJSEngine *jsEngine)
{
    // One per engine, owned by it.
    return new Strings(jsEngine);
}

QString Strings::localeName() const { return intl::currentLocale(); }

void Strings::load(const QString &localeName)
{
    // Every loader completes at once, so the texts have changed when this returns.
    S::load(intl::LocaleId::fromName(localeName));
}

QString Strings::textFor(const QString &key, const QVariantList &arguments) const
{
    const auto it = accessors().constFind(key);
    if (it == accessors().constEnd()) {
        qWarning("S: no accessor with arguments named %%s", qPrintable(key));
        return QString();
    }
    return (*it)(m_texts, arguments);
}

QJSValue Strings::function(const QString &key)
{
    if (const auto it = m_functions.constFind(key); it != m_functions.constEnd())
        return *it;
    if (!m_engine)
        return QJSValue();
    static const QString factorySource = QStringLiteral(
        "(function (face, key) { return function () {"
        " return face.textFor(key, Array.prototype.slice.call(arguments)); }; })");
    QJSValue factory = m_engine->evaluate(factorySource);
    QJSValue fn = factory.call({m_engine->newQObject(this), QJSValue(key)});
    m_functions.insert(key, fn);
    return fn;
}

} // namespace kestrane::l10n
''' % '\n'.join(dispatch)
    write('l10n_qml.h', header)
    write('l10n_qml.cpp', source)


def main():
    global OUTPUT
    parser = argparse.ArgumentParser(description='Writes the typed text accessors.')
    parser.add_argument('--catalog', required=True, help='the English catalog (messages_en.json)')
    parser.add_argument('--output', required=True, help='the folder of the written files')
    parser.add_argument('--clang-format', help='the clang-format program that formats them')
    parser.add_argument('--style', help='the .clang-format file of the formatting')
    args = parser.parse_args()
    OUTPUT = args.output
    os.makedirs(OUTPUT, exist_ok=True)
    items = accessors(args.catalog)
    kinds = {}
    for a in items:
        kinds[a['kind']] = kinds.get(a['kind'], 0) + 1
    assert len(items) == 225 and kinds == {'plain': 202, 'args': 17, 'plural': 6}, kinds
    generate_s(items)
    generate_qml(items)
    if args.clang_format:
        style = ['--style=file:' + args.style] if args.style else []
        subprocess.run([args.clang_format, '-i'] + style + [os.path.join(OUTPUT, n) for n in
                       ('l10n.h', 'l10n.cpp', 'l10n_qml.h', 'l10n_qml.cpp')], check=True)


if __name__ == '__main__':
    main()
