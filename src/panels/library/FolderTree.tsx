// The folders section's body: the "All Patterns" row (also the library root
// as a drop target), the folder tree with rename, delete and drag, and the
// new-folder input. Folders and saved patterns are both dragged within the
// window's one drag-and-drop context and filed by its drop chain.
import { useDraggable } from '@dnd-kit/core';
import { useMemo, useState, type KeyboardEvent } from 'react';
import { lookupMessage as t } from '../../i18n/catalog';
import { countInFolder, folderRows } from '../../library/folders';
import { useInterfaceStore } from '../../state/store';
import { FolderDropTarget } from './FolderDropTarget';
import { ChevronIcon, FolderIcon, PencilIcon, TrashIcon, TrayIcon } from './icons';

const noAuto = { autoCorrect: 'off', autoCapitalize: 'off', spellCheck: false } as const;

interface Props {
  allChosen: boolean;
  onChooseAll(): void;
  onChooseFolder(): void;
  newFolder: string | null;
  setNewFolder(value: string | null): void;
}

/** The handle a folder row is dragged by. */
function FolderDragHandle({ folderId }: { folderId: string }) {
  const { setNodeRef, attributes, listeners } = useDraggable({
    id: `folder-sort-${folderId}`,
    data: { isFolderSort: true, folderId },
  });
  return (
    <span
      ref={setNodeRef}
      {...attributes}
      {...listeners}
      className="lib-drag-handle"
      role="button"
      tabIndex={-1}
      aria-label={t('ui.library.folder.dragAria')}
      onClick={(e) => e.stopPropagation()}
    >
      ⠿
    </span>
  );
}

export function FolderTree({ allChosen, onChooseAll, onChooseFolder, newFolder, setNewFolder }: Props) {
  const folders = useInterfaceStore((s) => s.folders);
  const patterns = useInterfaceStore((s) => s.savedPatterns);
  const selectedFolderId = useInterfaceStore((s) => s.selectedFolderId);
  const [collapsed, setCollapsed] = useState<Set<string>>(new Set());
  const [editing, setEditing] = useState<{ id: string; name: string } | null>(null);

  const rows = useMemo(() => folderRows(folders, (id) => !collapsed.has(id)), [folders, collapsed]);
  const counts = useMemo(() => {
    const map = new Map<string, number>();
    for (const f of folders) map.set(f.id, countInFolder(folders, patterns, f.id));
    return map;
  }, [folders, patterns]);

  const s = () => useInterfaceStore.getState();
  const choose = (id: string) => {
    s().setSelectedFolder(id);
    s().setSelectedTag(null);
    onChooseFolder();
  };
  const toggle = (id: string) => {
    const next = new Set(collapsed);
    if (next.has(id)) next.delete(id);
    else next.add(id);
    setCollapsed(next);
  };
  const commitRename = () => {
    if (editing) s().renameFolder(editing.id, editing.name);
    setEditing(null);
  };
  const commitNew = () => {
    const name = (newFolder ?? '').trim();
    if (name !== '') s().createFolder(name, s().selectedFolderId);
    setNewFolder(null);
  };
  const onNewKey = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === 'Enter') {
      e.preventDefault();
      commitNew();
    } else if (e.key === 'Escape') {
      e.preventDefault();
      setNewFolder(null);
    }
  };

  const markOf = (mark: string | null) => (mark ? ` lib-drop-${mark}` : '');

  return (
    <div className="lib-tree" role="tree" aria-label={t('ui.library.folders.title')}>
      <FolderDropTarget folderId={null}>
      {(dropRef, mark) => (
      <div
        ref={dropRef}
        role="treeitem"
        aria-selected={allChosen && selectedFolderId === null}
        tabIndex={0}
        className={`lib-folder-row lib-all-row${allChosen && selectedFolderId === null ? ' lib-row-selected' : ''}${markOf(mark)}`}
        style={{ paddingLeft: 8 }}
        onClick={() => {
          onChooseAll();
          s().setSelectedFolder(null);
          s().setSelectedTag(null);
        }}
      >
        <span className="lib-folder-icon"><TrayIcon /></span>
        <span className="lib-folder-name">{t('ui.library.allPatterns')}</span>
        <span className="lib-count-badge">{patterns.length}</span>
      </div>
      )}
      </FolderDropTarget>
      {rows.map(({ folder, depth, hasChildren }) => {
        const open = !collapsed.has(folder.id);
        const selected = selectedFolderId === folder.id;
        return (
          <FolderDropTarget key={folder.id} folderId={folder.id}>
          {(dropRef, mark, dragged) => (
          <div
            ref={dropRef}
            role="treeitem"
            aria-selected={selected}
            aria-expanded={hasChildren ? open : undefined}
            tabIndex={0}
            data-folder-id={folder.id}
            className={`lib-folder-row${selected ? ' lib-row-selected' : ''}${dragged ? ' lib-row-dragging' : ''}${markOf(mark)}`}
            style={{ paddingLeft: 8 + 16 * depth }}
            onClick={() => choose(folder.id)}
            onKeyDown={(e) => {
              if (e.target !== e.currentTarget) return;
              if (e.key === 'Enter' || e.key === ' ') {
                e.preventDefault();
                choose(folder.id);
              }
            }}
          >
            <FolderDragHandle folderId={folder.id} />
            <button
              type="button"
              className="lib-chevron"
              disabled={!hasChildren}
              tabIndex={hasChildren ? 0 : -1}
              aria-label={t(open ? 'ui.library.folder.collapseAria' : 'ui.library.folder.expandAria')}
              onClick={(e) => {
                e.stopPropagation();
                toggle(folder.id);
              }}
            >
              {hasChildren && <ChevronIcon open={open} />}
            </button>
            <span className="lib-folder-icon"><FolderIcon /></span>
            {editing?.id === folder.id ? (
              <input
                className="lib-input lib-folder-input"
                aria-label={t('ui.library.folder.renameAria')}
                value={editing.name}
                autoFocus
                {...noAuto}
                onClick={(e) => e.stopPropagation()}
                onChange={(e) => setEditing({ id: folder.id, name: e.target.value })}
                onKeyDown={(e) => {
                  e.stopPropagation();
                  if (e.key === 'Enter' || e.key === 'Escape') {
                    e.preventDefault();
                    commitRename();
                  }
                }}
                onBlur={commitRename}
              />
            ) : (
              <span className="lib-folder-name">{folder.name}</span>
            )}
            <span className="lib-count-badge">{counts.get(folder.id) ?? 0}</span>
            <span className="lib-row-actions">
              <button
                type="button"
                className="lib-icon-btn"
                title={t('ui.library.folder.renameTitle')}
                aria-label={t('ui.library.folder.renameTitle')}
                onClick={(e) => {
                  e.stopPropagation();
                  setEditing({ id: folder.id, name: folder.name });
                }}
              >
                <PencilIcon />
              </button>
              <button
                type="button"
                className="lib-icon-btn lib-danger"
                title={t('ui.library.folder.deleteTitle')}
                aria-label={t('ui.library.folder.deleteTitle')}
                onClick={(e) => {
                  e.stopPropagation();
                  s().deleteFolder(folder.id);
                }}
              >
                <TrashIcon />
              </button>
            </span>
          </div>
          )}
          </FolderDropTarget>
        );
      })}
      {newFolder !== null && (
        <div className="lib-folder-row lib-new-folder" style={{ paddingLeft: 8 }}>
          <span className="lib-folder-icon"><FolderIcon /></span>
          <input
            className="lib-input lib-folder-input"
            placeholder={t('ui.library.folder.newFolderPlaceholder')}
            aria-label={t('ui.library.folder.newFolderInputAria')}
            value={newFolder}
            autoFocus
            {...noAuto}
            onChange={(e) => setNewFolder(e.target.value)}
            onKeyDown={onNewKey}
            onBlur={commitNew}
          />
        </div>
      )}
    </div>
  );
}
