import { DndContext, useDndContext, useSensor, useSensors, type DragStartEvent } from '@dnd-kit/core';
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { LocaleProvider } from '../../i18n/LocaleProvider';
import { handleDrop } from '../../canvas/dnd/dropHandlers';
import { setDragPointerY } from '../../canvas/dnd/dragState';
import { GuardedPointerSensor } from '../../canvas/dnd/CanvasDndProvider';
import { generateBody } from '../../model/generator';
import { resetShell } from '../../shell/testing';
import { useInterfaceStore } from '../../state/store';
import type { SavedPattern } from '../../library/types';
import { LibraryPanel } from './LibraryPanel';

const s = () => useInterfaceStore.getState();
const entry = (id: string, pattern: string): SavedPattern => ({
  id, name: id, pattern, flags: ['g'], flavor: 'javascript', testText: '', createdAt: 0, folderId: null, tags: [],
});

let ctx: ReturnType<typeof useDndContext>;
function Probe() {
  ctx = useDndContext();
  return null;
}

let started: DragStartEvent[] = [];
function Harness() {
  const sensors = useSensors(useSensor(GuardedPointerSensor, { activationConstraint: { distance: 5 } }));
  return (
    <LocaleProvider locale="en" version={0}>
      <DndContext sensors={sensors} onDragStart={(e) => started.push(e)}>
        <Probe />
        <LibraryPanel />
      </DndContext>
    </LocaleProvider>
  );
}

/** What the window's drop chain receives when the active item lands on `targetId`. */
function dropOn(activeId: string, targetId: string) {
  const targetData = ctx.droppableContainers.get(targetId)?.data.current;
  const activeData = ctx.draggableNodes.get(activeId)?.data.current;
  handleDrop({ activeId, activeData, targetId, targetData }, s());
}

// The test page has no pointer events; mouse events with the pointer's
// fields stand in for them, so the window's pointer sensor can run.
const hadPointerEvent = 'PointerEvent' in window;
beforeAll(() => {
  if (hadPointerEvent) return;
  class PointerEventStandIn extends MouseEvent {
    pointerId: number;
    isPrimary: boolean;
    constructor(type: string, init: PointerEventInit = {}) {
      super(type, init);
      this.pointerId = init.pointerId ?? 1;
      this.isPrimary = init.isPrimary ?? true;
    }
  }
  (window as unknown as { PointerEvent: unknown }).PointerEvent = PointerEventStandIn;
});
afterAll(() => {
  if (!hadPointerEvent) delete (window as unknown as { PointerEvent?: unknown }).PointerEvent;
});

let folderId = '';
beforeEach(() => {
  resetShell();
  started = [];
  act(() => {
    useInterfaceStore.setState({ savedPatterns: [], folders: [] });
    s().createFolder('Web');
    folderId = s().folders[0].id;
    useInterfaceStore.setState({ savedPatterns: [entry('p1', '\\d+-[a-z]$'), entry('p2', 'x')] });
  });
  render(<Harness />);
  fireEvent.click(screen.getByRole('button', { name: 'Folders' }));
});
afterEach(() => {
  cleanup();
  setDragPointerY(null);
});

describe('dragging a saved pattern', () => {
  it('dropped on the canvas inserts the parsed pattern as one undoable edit; on a block it changes nothing', () => {
    act(() => s().importRegex('a\\db'));
    const undoBefore = s().undoStack.length;
    const [a] = s().regex.body;
    act(() => handleDrop({ activeId: 'library-p1', activeData: ctx.draggableNodes.get('library-p1')?.data.current, targetId: a.id, targetData: { nodeId: a.id, type: a.type } }, s()));
    expect(generateBody(s().regex)).toBe('a\\db');
    expect(s().undoStack.length).toBe(undoBefore);

    act(() => handleDrop({ activeId: 'library-p1', activeData: ctx.draggableNodes.get('library-p1')?.data.current, targetId: 'insert-root-1', targetData: { isDropZone: true } }, s()));
    expect(generateBody(s().regex)).toBe('a\\d+-[a-z]$\\db');
    expect(s().undoStack.length).toBe(undoBefore + 1);
  });

  it('dropped on a folder row files it there, and on "All Patterns" back at the top level', () => {
    act(() => dropOn('library-p1', `folder-drop-${folderId}`));
    expect(s().savedPatterns.find((p) => p.id === 'p1')?.folderId).toBe(folderId);
    expect(generateBody(s().regex)).toBe('');
    act(() => dropOn('library-p1', 'folder-drop-root'));
    expect(s().savedPatterns.find((p) => p.id === 'p1')?.folderId).toBeNull();
  });

  it('folder rows report before / into / after from the pointer height, into when it is unknown', () => {
    const row = within(screen.getByRole('tree')).getByText('Web').closest('[role="treeitem"]')!;
    row.getBoundingClientRect = () => ({ top: 100, height: 40, bottom: 140, left: 0, right: 200, width: 200, x: 0, y: 100, toJSON() {} });
    const zone = ctx.droppableContainers.get(`folder-drop-${folderId}`)!.data.current!.getDropZone as () => string;
    const cases: [number | null, string][] = [[null, 'into'], [105, 'before'], [120, 'into'], [135, 'after']];
    for (const [y, want] of cases) {
      setDragPointerY(y);
      expect(zone()).toBe(want);
    }
  });
});

describe('folders in the window\'s drag and drop', () => {
  it('moves a folder into another folder, and never a folder into its own subfolder', () => {
    act(() => s().createFolder('Mail'));
    const mail = s().folders.find((f) => f.name === 'Mail')!.id;
    setDragPointerY(null);
    act(() => dropOn(`folder-sort-${mail}`, `folder-drop-${folderId}`));
    expect(s().folders.find((f) => f.id === mail)?.parentId).toBe(folderId);
    act(() => dropOn(`folder-sort-${folderId}`, `folder-drop-${mail}`));
    expect(s().folders.find((f) => f.id === folderId)?.parentId ?? null).toBeNull();
  });
});

// Last in the file: after a pointer drag has run in one context, a context
// mounted later in the same test page no longer lists its drop targets.
describe('the pointer sensor', () => {
  it('starts a window drag from the pattern line after 5 px, carrying the pattern id, text and flags', () => {
    const line = screen.getByText('/\\d+-[a-z]$/g');
    fireEvent.pointerDown(line, { button: 0, isPrimary: true, clientX: 10, clientY: 10 });
    fireEvent.pointerMove(document, { clientX: 13, clientY: 10 });
    expect(started).toHaveLength(0);
    fireEvent.pointerMove(document, { clientX: 20, clientY: 10 });
    expect(started).toHaveLength(1);
    expect(started[0].active.id).toBe('library-p1');
    expect(started[0].active.data.current).toEqual({ isLibraryPattern: true, pattern: '\\d+-[a-z]$', flags: ['g'] });
    fireEvent.pointerUp(document, { clientX: 20, clientY: 10 });
  });
});
