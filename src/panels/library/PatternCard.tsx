// One library entry: its name (click to rename), the pattern line (double
// click to load; drag it onto the canvas to insert the pattern there, or onto
// a folder to file it), its tags and its folder.
import { useDraggable } from '@dnd-kit/core';
import { useState, type KeyboardEvent, type MouseEvent } from 'react';
import { lookupMessage as t } from '../../i18n/catalog';
import { flavorFromName, flavorInfo } from '../../model/flavors';
import type { LibraryFolder, SavedPattern } from '../../library/types';
import { passFocus } from '../../shell/focus';
import { useInterfaceStore } from '../../state/store';
import { CloseIcon, PlusIcon, TrashIcon } from './icons';

const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

/** Day, short English month and year, in British order, in every language. */
export function formatCreated(ms: number): string {
  const d = new Date(ms);
  if (Number.isNaN(d.getTime())) return '';
  return `${d.getDate()} ${MONTHS[d.getMonth()]} ${d.getFullYear()}`;
}

export function patternLine(p: Pick<SavedPattern, 'pattern' | 'flags' | 'flavor'>): string {
  return flavorInfo(p.flavor)?.slash ? `/${p.pattern}/${p.flags.join('')}` : p.pattern;
}

export function libraryDragId(patternId: string): string {
  return `library-${patternId}`;
}

export function libraryDragData(entry: Pick<SavedPattern, 'pattern' | 'flags'>) {
  return { isLibraryPattern: true as const, pattern: entry.pattern, flags: entry.flags };
}

const noAuto = { autoCorrect: 'off', autoCapitalize: 'off', spellCheck: false } as const;

export function loadEntry(entry: SavedPattern): void {
  const s = useInterfaceStore.getState();
  // An entry stored with a flavour name the editor does not know (an older
  // import) loads in the flavour that name means, or the default one.
  s.importRegex(entry.pattern, entry.flags, flavorFromName(entry.flavor));
  if (entry.testText !== '') useInterfaceStore.getState().setTestText(entry.testText);
}

/** The name button of a card beside a card, which takes the focus when that card goes. */
function cardName(card: Element | null | undefined): Element | null {
  return card?.matches('.lib-card') ? card.querySelector('.lib-card-name') : null;
}

export function PatternCard({ entry, folders }: { entry: SavedPattern; folders: LibraryFolder[] }) {
  const renamePattern = useInterfaceStore((s) => s.renamePattern);
  const deletePattern = useInterfaceStore((s) => s.deletePattern);
  const addPatternTag = useInterfaceStore((s) => s.addPatternTag);
  const removePatternTag = useInterfaceStore((s) => s.removePatternTag);
  const moveToFolder = useInterfaceStore((s) => s.moveToFolder);
  const [editName, setEditName] = useState<string | null>(null);
  const [newTag, setNewTag] = useState<string | null>(null);

  const commitName = () => {
    if (editName !== null) renamePattern(entry.id, editName);
    setEditName(null);
  };
  const commitTag = () => {
    const tag = (newTag ?? '').trim();
    if (tag !== '') addPatternTag(entry.id, tag);
    setNewTag(null);
  };
  // A deleted card hands the focus to the card after it, else the one before
  // it, else the search field of the emptied list. The card's name is taken
  // rather than its trash button, so that a held Enter does not go on
  // deleting the cards after it.
  const remove = (e: MouseEvent<HTMLButtonElement>) => {
    const card = e.currentTarget.closest('.lib-card');
    passFocus(card, cardName(card?.nextElementSibling), cardName(card?.previousElementSibling), document.getElementById('library-search'));
    deletePattern(entry.id);
  };
  const onNameKey = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === 'Enter' || e.key === 'Escape') {
      e.preventDefault();
      commitName();
    }
  };
  const onTagKey = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === 'Enter') {
      e.preventDefault();
      commitTag();
    } else if (e.key === 'Escape') {
      e.preventDefault();
      setNewTag(null);
    }
  };
  // Dragged through the window's drag-and-drop context, whose drop chain
  // reads this id and data for both the canvas and the folder rows.
  const drag = useDraggable({ id: libraryDragId(entry.id), data: libraryDragData(entry) });

  return (
    <article className={`lib-card${drag.isDragging ? ' lib-card-dragging' : ''}`} data-pattern-id={entry.id}>
      <div className="lib-card-head">
        {editName !== null ? (
          <input
            className="lib-input lib-card-name-input"
            aria-label={t('ui.library.card.nameAria')}
            value={editName}
            autoFocus
            {...noAuto}
            onChange={(e) => setEditName(e.target.value)}
            onKeyDown={onNameKey}
            onBlur={commitName}
            onClick={(e) => e.stopPropagation()}
          />
        ) : (
          <button type="button" className="lib-card-name" onClick={() => setEditName(entry.name)}>
            {entry.name}
          </button>
        )}
        <button
          type="button"
          className="lib-icon-btn lib-danger"
          title={t('ui.library.card.deleteTitle')}
          aria-label={t('ui.library.card.deleteTitle')}
          onClick={remove}
        >
          <TrashIcon />
        </button>
      </div>
      <code
        ref={drag.setNodeRef}
        className="lib-card-pattern"
        title={t('ui.library.card.loadTitle')}
        {...drag.attributes}
        {...drag.listeners}
        onDoubleClick={() => loadEntry(entry)}
        onKeyDown={(e) => {
          // It is announced as a button: Enter and Space load it, as a double click does.
          if (e.key !== 'Enter' && e.key !== ' ') return;
          e.preventDefault();
          loadEntry(entry);
        }}
      >
        {patternLine(entry)}
      </code>
      <div className="lib-card-tags">
        {entry.tags.map((tag) => (
          <span key={tag} className="lib-tag">
            {tag}
            <button
              type="button"
              className="lib-tag-remove"
              aria-label={t('ui.library.card.removeTagAria', { tag })}
              onClick={() => removePatternTag(entry.id, tag)}
            >
              <CloseIcon size={10} />
            </button>
          </span>
        ))}
        {newTag !== null ? (
          <input
            className="lib-input lib-tag-input"
            placeholder={t('ui.library.card.tagPlaceholder')}
            aria-label={t('ui.library.card.addTagTitle')}
            value={newTag}
            autoFocus
            {...noAuto}
            onChange={(e) => setNewTag(e.target.value)}
            onKeyDown={onTagKey}
            onBlur={commitTag}
          />
        ) : (
          <button
            type="button"
            className="lib-tag-add"
            title={t('ui.library.card.addTagTitle')}
            aria-label={t('ui.library.card.addTagTitle')}
            onClick={() => setNewTag('')}
          >
            <PlusIcon />
          </button>
        )}
      </div>
      <div className="lib-card-meta">
        {folders.length > 0 && (
          <select
            className="lib-select"
            aria-label={t('ui.library.card.moveToFolderAria')}
            value={entry.folderId ?? ''}
            onChange={(e) => moveToFolder(entry.id, e.target.value === '' ? null : e.target.value)}
          >
            <option value="">{t('ui.library.card.noFolder')}</option>
            {folders.map((f) => (
              <option key={f.id} value={f.id}>{f.name}</option>
            ))}
          </select>
        )}
        <span className="lib-card-date">{formatCreated(entry.createdAt)}</span>
      </div>
    </article>
  );
}
