// The folders section's body: the "All Patterns" row (also the library root
// as a drop target), the folder tree with rename, delete and drag, and the
// new-folder input. Folder rows are moved by the browser's own drag and drop;
// saved patterns arrive through the window's drag-and-drop context (they can
// be dragged onto the canvas as well) and are filed by its drop chain.
import { useMemo, useState, type DragEvent, type KeyboardEvent } from 'react';
import { lookupMessage as t } from '../../i18n/catalog';
import { countInFolder, dropZoneAt, folderDrop, folderRows, type DropZone } from '../../library/folders';
import { useInterfaceStore } from '../../state/store';
import { FOLDER_DRAG_TYPE } from './dragTypes';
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

function zoneOf(e: DragEvent<HTMLElement>): DropZone {
  const rect = e.currentTarget.getBoundingClientRect();
  if (!rect.height) return 'into';
  return dropZoneAt((e.clientY - rect.top) / rect.height);
}

export function FolderTree({ allChosen, onChooseAll, onChooseFolder, newFolder, setNewFolder }: Props) {
  const folders = useInterfaceStore((s) => s.folders);
  const patterns = useInterfaceStore((s) => s.savedPatterns);
  const selectedFolderId = useInterfaceStore((s) => s.selectedFolderId);
  const [collapsed, setCollapsed] = useState<Set<string>>(new Set());
  const [editing, setEditing] = useState<{ id: string; name: string } | null>(null);
  const [dragging, setDragging] = useState<string | null>(null);
  const [over, setOver] = useState<{ id: string | null; zone: DropZone } | null>(null);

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

  const accepts = (e: DragEvent<HTMLElement>) => e.dataTransfer.types.includes(FOLDER_DRAG_TYPE);
  const onDragOver = (target: string | null) => (e: DragEvent<HTMLElement>) => {
    if (!accepts(e)) return;
    e.preventDefault();
    const zone = zoneOf(e);
    if (over?.id !== target || over.zone !== zone) setOver({ id: target, zone });
  };
  const onDrop = (target: string | null) => (e: DragEvent<HTMLElement>) => {
    e.preventDefault();
    setOver(null);
    const folderId = e.dataTransfer.getData(FOLDER_DRAG_TYPE);
    if (!folderId) return;
    const result = folderDrop(s().folders, folderId, target, zoneOf(e));
    if (result.kind === 'parent') s().moveFolderToParent(folderId, result.parentId);
    else if (result.kind === 'reorder') s().reorderFolders(result.folders);
  };
  const markOf = (id: string | null, patternOver: boolean) => {
    if (over && over.id === id) return ` lib-drop-${over.zone}`;
    return patternOver ? ' lib-drop-into' : '';
  };

  return (
    <div className="lib-tree" role="tree" aria-label={t('ui.library.folders.title')}>
      <FolderDropTarget folderId={null}>
      {(dropRef, patternOver) => (
      <div
        ref={dropRef}
        role="treeitem"
        aria-selected={allChosen && selectedFolderId === null}
        tabIndex={0}
        className={`lib-folder-row lib-all-row${allChosen && selectedFolderId === null ? ' lib-row-selected' : ''}${markOf(null, patternOver)}`}
        style={{ paddingLeft: 8 }}
        onClick={() => {
          onChooseAll();
          s().setSelectedFolder(null);
          s().setSelectedTag(null);
        }}
        onDragOver={onDragOver(null)}
        onDragLeave={() => setOver(null)}
        onDrop={onDrop(null)}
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
          {(dropRef, patternOver) => (
          <div
            ref={dropRef}
            role="treeitem"
            aria-selected={selected}
            aria-expanded={hasChildren ? open : undefined}
            tabIndex={0}
            data-folder-id={folder.id}
            className={`lib-folder-row${selected ? ' lib-row-selected' : ''}${dragging === folder.id ? ' lib-row-dragging' : ''}${markOf(folder.id, patternOver)}`}
            style={{ paddingLeft: 8 + 16 * depth }}
            onClick={() => choose(folder.id)}
            onKeyDown={(e) => {
              if (e.target !== e.currentTarget) return;
              if (e.key === 'Enter' || e.key === ' ') {
                e.preventDefault();
                choose(folder.id);
              }
            }}
            onDragOver={onDragOver(folder.id)}
            onDragLeave={() => setOver(null)}
            onDrop={onDrop(folder.id)}
          >
            <span
              className="lib-drag-handle"
              draggable
              aria-label={t('ui.library.folder.dragAria')}
              onClick={(e) => e.stopPropagation()}
              onDragStart={(e) => {
                e.dataTransfer.setData(FOLDER_DRAG_TYPE, folder.id);
                e.dataTransfer.setData('text/plain', folder.name || 'Folder');
                e.dataTransfer.effectAllowed = 'move';
                setDragging(folder.id);
              }}
              onDragEnd={() => {
                setDragging(null);
                setOver(null);
              }}
            >
              ⠿
            </span>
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
