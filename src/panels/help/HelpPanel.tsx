// The built-in reference: syntax topics filtered to the flavour, its flags,
// the shortcuts and tips, with one search over all four. Other views open it
// at a topic by setting `helpSectionId`; the panel takes the topic once and
// clears it, so the same topic can be opened again.
import { Fragment, useEffect, useRef, useState, type ReactNode } from 'react';
import { lookupMessage as t } from '../../i18n/catalog';
import { useInterfaceStore } from '../../state/store';
import {
  HELP_TABS, SHORTCUTS, TIPS, flagDescription, flagLettersFor, topicsFor, type HelpTab,
} from './topics';
import './helpPanel.css';

/** The text with each case-insensitive occurrence of the query marked, left to right, never overlapping. */
export function markQuery(text: string, query: string): ReactNode {
  if (!query) return text;
  const lower = text.toLowerCase();
  const q = query.toLowerCase();
  const parts: ReactNode[] = [];
  let from = 0;
  for (let at = lower.indexOf(q); at >= 0; at = lower.indexOf(q, from)) {
    if (at > from) parts.push(text.slice(from, at));
    parts.push(<mark key={at} className="help-mark">{text.slice(at, at + q.length)}</mark>);
    from = at + q.length;
  }
  if (from < text.length) parts.push(text.slice(from));
  return parts;
}

const matches = (query: string, ...texts: string[]) => {
  const q = query.toLowerCase();
  return q !== '' && texts.some((text) => text.toLowerCase().includes(q));
};

export function HelpPanel() {
  const flavor = useInterfaceStore((s) => s.regex.flavor);
  const helpSectionId = useInterfaceStore((s) => s.helpSectionId);
  useInterfaceStore((s) => s.locale);

  const [tab, setTab] = useState<HelpTab>('syntax');
  const [highlight, setHighlight] = useState<string | null>(null);
  const [search, setSearch] = useState('');
  const searchRef = useRef<HTMLInputElement>(null);
  const lastSeen = useRef<string | null>(null);
  // Timers of the last topic: a new topic cancels them, handing the topic
  // back (which changes helpSectionId again) must not.
  const timers = useRef<ReturnType<typeof setTimeout>[]>([]);
  useEffect(() => () => timers.current.forEach(clearTimeout), []);

  useEffect(() => {
    if (helpSectionId === lastSeen.current) return;
    lastSeen.current = helpSectionId;
    if (helpSectionId === null) return;
    timers.current.forEach(clearTimeout);
    timers.current = [];
    const clear = () => {
      lastSeen.current = null;
      useInterfaceStore.setState({ helpSectionId: null });
    };
    if (helpSectionId === 'shortcuts' || helpSectionId === 'flags' || helpSectionId === 'tips') {
      setTab(helpSectionId);
      clear();
    } else if (helpSectionId === 'search') {
      clear();
      timers.current.push(setTimeout(() => searchRef.current?.focus(), 50));
    } else {
      const id = helpSectionId;
      setTab('syntax');
      setSearch('');
      setHighlight(id);
      timers.current.push(setTimeout(() => {
        document.getElementById(`help-${id}`)?.scrollIntoView?.({ behavior: 'smooth', block: 'center' });
        clear();
      }, 100));
      timers.current.push(setTimeout(() => setHighlight(null), 4000));
    }
  }, [helpSectionId]);

  const topics = topicsFor(flavor).map((topic) => ({
    id: topic.id, token: t(topic.tokenKey), label: t(topic.labelKey), desc: t(topic.descKey),
  }));
  const flags = flagLettersFor(flavor).map((letter) => ({ letter, desc: flagDescription(letter, flavor, t) }));
  const shortcuts = SHORTCUTS.map((s) => ({ keys: s.keys, desc: t(s.descKey) }));
  const tips = TIPS.map((tip) => ({ title: t(tip.titleKey), body: t(tip.bodyKey) }));
  const query = search.trim();

  const topicRows = (rows: typeof topics, q: string) =>
    rows.map((row) => (
      <div
        key={row.id}
        id={`help-${row.id}`}
        className={`help-row${highlight === row.id ? ' help-row-highlight' : ''}`}
        data-topic={row.id}
      >
        <code className="help-token">{markQuery(row.token, q)}</code>
        <div className="help-text">
          <div className="help-label">{markQuery(row.label, q)}</div>
          <div className="help-desc">{markQuery(row.desc, q)}</div>
        </div>
      </div>
    ));
  const flagRows = (rows: typeof flags, q: string) =>
    rows.map((row) => (
      <div key={row.letter} className="help-row help-flag-row">
        <code className="help-token">{markQuery(`/${row.letter}`, q)}</code>
        <div className="help-desc">{markQuery(row.desc, q)}</div>
      </div>
    ));
  const shortcutRows = (rows: typeof shortcuts, q: string) =>
    rows.map((row) => (
      <div key={row.keys} className="help-shortcut">
        <span className="help-desc">{markQuery(row.desc, q)}</span>
        <kbd className={`help-key${row.keys.includes(' ') ? ' help-key-wide' : ''}`}>{markQuery(row.keys, q)}</kbd>
      </div>
    ));
  const tipCards = (rows: typeof tips, q: string) =>
    rows.map((row) => (
      <div key={row.title} className="help-tip">
        <div className="help-tip-title">{markQuery(row.title, q)}</div>
        <div className="help-desc">{markQuery(row.body, q)}</div>
      </div>
    ));

  let body: ReactNode;
  if (query === '') {
    body = (
      <>
        <div className="help-tabs" role="tablist">
          {HELP_TABS.map((id) => (
            <button
              key={id}
              type="button"
              role="tab"
              aria-selected={tab === id}
              className={`help-chip${tab === id ? ' help-chip-on' : ''}`}
              onClick={() => setTab(id)}
            >
              {t(`help.tab.${id}`)}
            </button>
          ))}
        </div>
        <div className="help-section">
          {tab === 'syntax' && topicRows(topics, '')}
          {tab === 'flags' && (
            <>
              <p className="help-intro">{t('help.flags.intro')}</p>
              {flagRows(flags, '')}
            </>
          )}
          {tab === 'shortcuts' && shortcutRows(shortcuts, '')}
          {tab === 'tips' && tipCards(tips, '')}
        </div>
      </>
    );
  } else {
    const found = {
      syntax: topics.filter((r) => matches(query, r.token, r.label, r.desc)),
      flags: flags.filter((r) => matches(query, r.letter, r.desc)),
      shortcuts: shortcuts.filter((r) => matches(query, r.keys, r.desc)),
      tips: tips.filter((r) => matches(query, r.title, r.body)),
    };
    const total = found.syntax.length + found.flags.length + found.shortcuts.length + found.tips.length;
    body = total === 0 ? (
      <p className="help-empty">{t('help.search.empty', { query })}</p>
    ) : (
      <div className="help-results">
        {HELP_TABS.map((id) =>
          found[id].length === 0 ? null : (
            <Fragment key={id}>
              <h3 className="help-heading">{t(`help.search.section.${id}`, { count: found[id].length })}</h3>
              <div className="help-section">
                {id === 'syntax' && topicRows(found.syntax, query)}
                {id === 'flags' && flagRows(found.flags, query)}
                {id === 'shortcuts' && shortcutRows(found.shortcuts, query)}
                {id === 'tips' && tipCards(found.tips, query)}
              </div>
            </Fragment>
          ),
        )}
      </div>
    );
  }

  return (
    <div className="help-panel" role="tabpanel" aria-label="Help">
      <input
        ref={searchRef}
        id="help-search"
        type="search"
        className="help-search"
        placeholder={t('help.search.placeholder')}
        aria-label={t('help.search.aria')}
        autoComplete="off"
        autoCorrect="off"
        autoCapitalize="off"
        spellCheck={false}
        value={search}
        onChange={(e) => setSearch(e.target.value)}
      />
      {body}
    </div>
  );
}
