// The "Snippets Library" side panel: search and filters, the folder tree,
// and the filtered entries page by page. It changes the library only through
// the store's library actions.
import { useEffect, useMemo, useRef, useState, type PointerEvent } from 'react';
import { lookupMessage as t } from '../../i18n/catalog';
import { filterPatterns } from '../../library/folders';
import { flavorInfo } from '../../model/flavors';
import { NotKeptNotice } from '../../shell/NotKeptNotice';
import { useInterfaceStore } from '../../state/store';
import { FolderTree } from './FolderTree';
import { ChevronIcon, CloseIcon, FolderPlusIcon, SaveIcon, SearchIcon } from './icons';
import { PatternCard } from './PatternCard';
import './library.css';

export const LIBRARY_PAGE_SIZE = 20;
const FOLDERS_MIN = 80;
const FOLDERS_MAX = 400;

const collator = new Intl.Collator();

function SectionHeader({ title, open, onToggle, extra }: { title: string; open: boolean; onToggle(): void; extra?: string }) {
  return (
    <button type="button" className="lib-section-toggle" aria-expanded={open} onClick={onToggle}>
      <ChevronIcon open={open} />
      <span>{title}</span>
      {extra && <span className="lib-section-extra">{extra}</span>}
    </button>
  );
}

export function LibraryPanel() {
  const savedPatterns = useInterfaceStore((s) => s.savedPatterns);
  const folders = useInterfaceStore((s) => s.folders);
  const librarySearch = useInterfaceStore((s) => s.librarySearch);
  const selectedFlavors = useInterfaceStore((s) => s.selectedFlavors);
  const selectedTag = useInterfaceStore((s) => s.selectedTag);
  const selectedFolderId = useInterfaceStore((s) => s.selectedFolderId);
  const libraryKept = useInterfaceStore((s) => s.libraryKept);
  const st = useInterfaceStore.getState;

  const [flavorsOpen, setFlavorsOpen] = useState(false);
  const [tagsOpen, setTagsOpen] = useState(false);
  const [foldersOpen, setFoldersOpen] = useState(false);
  const [foldersHeight, setFoldersHeight] = useState(180);
  const [allChosen, setAllChosen] = useState(false);
  const [newFolder, setNewFolder] = useState<string | null>(null);
  const [visible, setVisible] = useState(LIBRARY_PAGE_SIZE);
  const resize = useRef<{ y: number; height: number } | null>(null);
  const moreRow = useRef<HTMLDivElement | null>(null);

  const flavors = useMemo(
    () => [...new Set(savedPatterns.map((p) => p.flavor))].sort(collator.compare),
    [savedPatterns],
  );
  const tags = useMemo(
    () => [...new Set(savedPatterns.flatMap((p) => p.tags))].sort(collator.compare),
    [savedPatterns],
  );
  const filtered = useMemo(
    () => filterPatterns(savedPatterns, folders, { selectedFolderId, selectedTag, selectedFlavors, librarySearch }),
    [savedPatterns, folders, selectedFolderId, selectedTag, selectedFlavors, librarySearch],
  );

  useEffect(() => setVisible(LIBRARY_PAGE_SIZE), [selectedFolderId, selectedTag, selectedFlavors, librarySearch]);

  const hasMore = filtered.length > visible;
  useEffect(() => {
    const row = moreRow.current;
    if (!row || !hasMore || typeof IntersectionObserver === 'undefined') return;
    const observer = new IntersectionObserver((entries) => {
      if (entries.some((e) => e.isIntersecting)) setVisible((v) => v + LIBRARY_PAGE_SIZE);
    }, { threshold: 0.1 });
    observer.observe(row);
    return () => observer.disconnect();
  }, [hasMore, filtered.length, visible]);

  const selectedFolder = selectedFolderId !== null ? folders.find((f) => f.id === selectedFolderId) : undefined;
  let header = t('ui.library.count', { n: filtered.length });
  if (selectedFolderId !== null) header += t('ui.library.count.inFolder', { folder: selectedFolder?.name ?? '' });
  if (selectedTag !== null) header += t('ui.library.count.taggedAs', { tag: selectedTag });

  const onResizeDown = (e: PointerEvent<HTMLDivElement>) => {
    resize.current = { y: e.clientY, height: foldersHeight };
    e.currentTarget.setPointerCapture?.(e.pointerId);
    e.preventDefault();
  };
  const onResizeMove = (e: PointerEvent<HTMLDivElement>) => {
    if (!resize.current) return;
    const h = resize.current.height + (e.clientY - resize.current.y);
    setFoldersHeight(Math.max(FOLDERS_MIN, Math.min(FOLDERS_MAX, h)));
  };

  return (
    <div className="library-panel">
      {!libraryKept && <NotKeptNotice className="library-not-kept" message={t('ui.library.notKept')} />}
      <div className="lib-search">
        <span className="lib-search-icon"><SearchIcon /></span>
        <input
          id="library-search"
          className="lib-search-input"
          type="text"
          placeholder={t('ui.library.search.placeholder')}
          aria-label={t('ui.library.search.aria')}
          value={librarySearch}
          autoCorrect="off"
          autoCapitalize="off"
          spellCheck={false}
          onChange={(e) => st().setLibrarySearch(e.target.value)}
        />
        {librarySearch !== '' && (
          <button type="button" className="lib-icon-btn" aria-label={t('ui.library.search.clearAria')}
            onClick={() => st().setLibrarySearch('')}>
            <CloseIcon />
          </button>
        )}
      </div>

      {flavors.length >= 2 && (
        <section className="lib-section">
          <div className="lib-section-head">
            <SectionHeader
              title={t('ui.library.flavors.title')}
              open={flavorsOpen}
              onToggle={() => setFlavorsOpen(!flavorsOpen)}
              extra={selectedFlavors.size > 0 ? `· ${selectedFlavors.size}` : undefined}
            />
            {selectedFlavors.size > 0 && (
              <button type="button" className="lib-link-btn" title={t('ui.library.flavors.clearTitle')}
                aria-label={t('ui.library.flavors.clearTitle')} onClick={() => st().clearFlavors()}>
                {t('ui.library.clear')}
              </button>
            )}
          </div>
          {flavorsOpen && (
            <div className="lib-chips">
              {flavors.map((f) => (
                <button key={f} type="button" className={`lib-chip${selectedFlavors.has(f) ? ' lib-chip-on' : ''}`}
                  aria-pressed={selectedFlavors.has(f)} onClick={() => st().toggleFlavor(f)}>
                  {flavorInfo(f)?.label ?? f}
                </button>
              ))}
            </div>
          )}
        </section>
      )}

      {tags.length > 0 && (
        <section className="lib-section">
          <div className="lib-section-head">
            <SectionHeader title={t('ui.library.tags.title')} open={tagsOpen} onToggle={() => setTagsOpen(!tagsOpen)} />
          </div>
          {tagsOpen && (
            <div className="lib-chips">
              {tags.map((tag) => (
                <button key={tag} type="button" className={`lib-chip${selectedTag === tag ? ' lib-chip-on' : ''}`}
                  aria-pressed={selectedTag === tag} onClick={() => st().setSelectedTag(selectedTag === tag ? null : tag)}>
                  {tag}
                </button>
              ))}
            </div>
          )}
        </section>
      )}

      <section className="lib-section">
        <div className="lib-section-head">
          <SectionHeader title={t('ui.library.folders.title')} open={foldersOpen} onToggle={() => setFoldersOpen(!foldersOpen)} />
          <button type="button" className="lib-icon-btn" title={t('ui.library.folder.newFolderTitle')}
            aria-label={t('ui.library.folder.newFolderAria')}
            onClick={() => {
              setFoldersOpen(true);
              setNewFolder('');
            }}>
            <FolderPlusIcon />
          </button>
        </div>
        {foldersOpen && (
          <>
            <div className="lib-folders-body" style={{ height: Math.max(FOLDERS_MIN, foldersHeight) }}>
              <FolderTree
                allChosen={allChosen}
                onChooseAll={() => setAllChosen(true)}
                onChooseFolder={() => setAllChosen(false)}
                newFolder={newFolder}
                setNewFolder={setNewFolder}
              />
            </div>
            <div className="lib-resize" role="separator" aria-orientation="horizontal"
              aria-label={t('ui.library.folder.resizeAria')}
              onPointerDown={onResizeDown} onPointerMove={onResizeMove}
              onPointerUp={() => { resize.current = null; }} onPointerCancel={() => { resize.current = null; }} />
          </>
        )}
      </section>

      <div className="lib-list-head">
        <span className="lib-list-count" data-library-count>{header}</span>
        <button type="button" className="btn btn-icon lib-save" onClick={() => st().saveCurrentPattern()}>
          <SaveIcon />
          <span>{t('ui.library.saveCurrent')}</span>
        </button>
      </div>

      <div className="lib-list">
        {filtered.length === 0 ? (
          <p className="lib-empty">{t('ui.library.empty')}</p>
        ) : (
          filtered.slice(0, visible).map((p) => <PatternCard key={p.id} entry={p} folders={folders} />)
        )}
        {hasMore && <div ref={moreRow} className="lib-more" data-library-more>Loading more...</div>}
      </div>
    </div>
  );
}
