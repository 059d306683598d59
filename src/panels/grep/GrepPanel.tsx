// The file search panel: pick a folder under the home folder, search every
// text file in it with the current pattern on the native side, and list the
// matching lines. Only the latest search counts: an older reply, or one that
// arrives after the panel closed, is dropped.
import { useEffect, useRef, useState } from 'react';
import { lookupMessage as t } from '../../i18n/catalog';
import { invoke } from '../../platform/native';
import { notifyUser } from '../../platform/notifyUser';
import { open } from '../../platform/plugins/dialog';
import { useInterfaceStore } from '../../state/store';
import { FolderIcon, SearchIcon } from '../library/icons';
import { countPlus, failureMessage, lastComponent, relativePath, type GrepResult } from './grepText';
import { messageLines } from '../../shell/messageLines';
import './grepPanel.css';

type Notice = { text: string; tone: 'error' | 'notice' } | null;

export function GrepPanel() {
  const regexString = useInterfaceStore((s) => s.regexString);
  const flags = useInterfaceStore((s) => s.regex.flags.join(''));
  const [folder, setFolder] = useState('');
  const [hits, setHits] = useState<GrepResult[]>([]);
  const [searching, setSearching] = useState(false);
  const [notice, setNotice] = useState<Notice>(null);
  const latest = useRef(0);
  const open_ = useRef(true);

  useEffect(() => {
    open_.current = true;
    return () => {
      open_.current = false;
    };
  }, []);

  async function pickFolder() {
    try {
      const chosen = await open({ directory: true, title: t('ui.grep.dialogTitle') });
      if (typeof chosen === 'string' && chosen !== '' && open_.current) setFolder(chosen);
    } catch {
      /* a dialog that fails changes nothing */
    }
  }

  async function search() {
    if (folder === '') {
      setNotice({ text: t('ui.grep.errorNoFolder'), tone: 'error' });
      return;
    }
    if (regexString === '') {
      setNotice({ text: t('ui.grep.errorBuildFirst'), tone: 'error' });
      return;
    }
    const id = ++latest.current;
    const current = () => open_.current && latest.current === id;
    setSearching(true);
    setNotice(null);
    setHits([]);
    try {
      const found = await invoke<GrepResult[]>('grep_files', { directory: folder, pattern: regexString, flags });
      if (!current()) return;
      const list = Array.isArray(found) ? found : [];
      setHits(list);
      if (list.length === 0) {
        setNotice({ text: t('ui.grep.errorNoMatches', { folder }), tone: 'notice' });
        void notifyUser(t('ui.notify.grepComplete'), t('ui.notify.grepNone'));
      } else {
        const body = t('ui.notify.grepCount', { count: String(list.length), plus: countPlus(list.length) });
        void notifyUser(t('ui.notify.grepComplete'), body);
      }
    } catch (err) {
      if (!current()) return;
      setNotice({ text: t('ui.grep.errorPrefix', { message: failureMessage(err) }), tone: 'error' });
    } finally {
      if (current()) setSearching(false);
    }
  }

  const folderName = folder === '' ? t('ui.grep.pickFolder') : lastComponent(folder);
  const count = hits.length;

  return (
    <div className="grep-panel">
      <div className="grep-toolbar">
        <button
          type="button"
          className="grep-btn grep-folder"
          title={folder || undefined}
          aria-label={folder === '' ? t('ui.grep.pickFolder') : t('ui.grep.folderAria', { folder })}
          onClick={() => void pickFolder()}
        >
          <FolderIcon />
          <span className="grep-folder-name">{folderName}</span>
        </button>
        <button type="button" className="grep-btn grep-search" onClick={() => void search()}>
          <SearchIcon />
          <span>{searching ? t('ui.grep.searching') : t('ui.grep.search')}</span>
        </button>
      </div>

      {regexString !== '' ? (
        <div className="grep-query">
          <span className="grep-query-label">{t('ui.grep.searchingFor')}</span>{' '}
          <code className="grep-query-pattern" data-testid="grep-query">{`/${regexString}/${flags}`}</code>
        </div>
      ) : (
        <p className="grep-hint">{t('ui.grep.hint')}</p>
      )}

      {notice && (
        <div
          className={`grep-notice grep-notice-${notice.tone}${messageLines(notice.text)}`}
          role={notice.tone === 'error' ? 'alert' : 'status'}
        >
          {notice.text}
        </div>
      )}

      {searching && (
        <p className="grep-scanning" aria-live="polite">
          {t('ui.grep.scanning', { folder: lastComponent(folder) })}
        </p>
      )}

      {!searching && count > 0 && (
        <>
          <div className="grep-count" aria-live="polite">
            {count === 1
              ? t('ui.grep.matchCountSingular', { count: String(count) })
              : t('ui.grep.matchCountPlural', { count: String(count), plus: countPlus(count) })}
          </div>
          <ul className="grep-hits" aria-label={t('ui.grep.resultsAria')}>
            {hits.map((hit, i) => (
              <li key={i} className="grep-hit">
                <div className="grep-hit-place" title={hit.file}>{`${relativePath(hit.file, folder)}:${hit.line}`}</div>
                <pre className="grep-hit-content">{hit.content}</pre>
              </li>
            ))}
          </ul>
        </>
      )}
    </div>
  );
}
