// The railroad canvas: the top level of the pattern as one row of blocks
// between a start and an end marker, with a drop slot between every two
// blocks and the flags after the end. It owns zoom, the SVG view, the canvas
// keys and clear all; every change goes through the store's edit path.
import { useEffect, useLayoutEffect, useMemo, useRef, useState, type CSSProperties, type KeyboardEvent, type MouseEvent, type RefObject } from 'react';
import { lookupMessage as t } from '../i18n/catalog';
import { nestingDepth } from '../model/tree';
import { useInterfaceStore } from '../state/store';
import { NotKeptNotice } from '../shell/NotKeptNotice';
import { Block } from './blocks/Blocks';
import { CanvasLookContext } from './blocks/blockMarks';
import { DropSlot } from './blocks/DropSlot';
import { clearAll, deleteSelected, nextZoom, ZOOM_RESET, ZOOM_STEPS, type ZoomOp } from './canvasActions';
import { CanvasToolbar } from './CanvasToolbar';
import { DescriptionOverlay } from './overlay/DescriptionOverlay';
import { CANVAS_ROOT, slotId } from './dnd/dropSlots';
import { nodeElement } from './nodeElements';
import { useDropTargetWhileDragging } from './dnd/dropTarget';
import { currentDiagramSvg } from './export/exportDiagram';
import { useScrollIntoView } from './useScrollIntoView';
import './canvas.css';

function isEditable(target: EventTarget | null): boolean {
  const el = target instanceof HTMLElement ? target : null;
  if (!el) return false;
  return el.tagName === 'INPUT' || el.tagName === 'TEXTAREA' || el.tagName === 'SELECT' || el.isContentEditable;
}

const ROOT_DATA = { isDropZone: true };

// A drop target only while a drag runs, like every other one on the canvas:
// one that came and went with the empty canvas would change the drag
// context, and so draw again everything that reads it, whenever the first
// node arrives.
function EmptyDropArea() {
  const target = useDropTargetWhileDragging(CANVAS_ROOT, ROOT_DATA);
  return (
    <div
      ref={target.ref as RefObject<HTMLDivElement>}
      className={`canvas-root-drop${target.isOver ? ' is-over' : ''}`}
      data-slot-id={CANVAS_ROOT}
    >
      {target.registration}
      <svg className="canvas-root-rail" viewBox="0 0 300 24" aria-hidden="true">
        <circle cx="12" cy="12" r="5" />
        <line x1="17" y1="12" x2="283" y2="12" />
        <rect x="286" y="4" width="4" height="16" rx="1" />
      </svg>
      <div className="canvas-root-title">Drag elements here</div>
      <div className="canvas-root-hint">or use AI to generate</div>
    </div>
  );
}

/**
 * The deepest nesting the canvas draws. Each level is a frame of nested
 * components, and React walks them recursively as it mounts and removes
 * them: in this WebKit a tree of 900 levels replacing one of 850 overflowed
 * the page's stack, which leaves React unable to draw anything again. Less
 * than half of that keeps a margin for a busier stack. Deeper patterns work
 * everywhere else; the canvas shows a note in their place.
 */
export const MAX_DRAWN_DEPTH = 400;

function TooDeepToDraw({ depth }: { depth: number }) {
  return (
    <div className="canvas-too-deep" role="note" data-canvas-too-deep>
      {t('ui.canvas.tooDeep', { depth, limit: MAX_DRAWN_DEPTH })}
    </div>
  );
}

// The selected block's name, for a screen reader: the focus stays on the
// canvas while the arrow keys move the selection, so nothing else says
// where it went.
function SelectionAnnouncer() {
  const selectedId = useInterfaceStore((s) => s.selectedId);
  const [said, setSaid] = useState('');
  useEffect(() => {
    // Emptied first, so that a block named like the one before is said too.
    setSaid('');
    if (selectedId === null) return;
    const frame = requestAnimationFrame(() => setSaid(nodeElement(selectedId)?.getAttribute('aria-label') ?? ''));
    return () => cancelAnimationFrame(frame);
  }, [selectedId]);
  return <span className="visually-hidden" aria-live="polite" data-canvas-announcer>{said}</span>;
}

// Said under the canvas while page storage cannot take the pattern.
function SessionNotice() {
  const kept = useInterfaceStore((s) => s.sessionKept);
  return kept ? null : <NotKeptNotice className="session-not-kept" message={t('ui.canvas.sessionNotKept')} />;
}

export function RailroadCanvas() {
  const body = useInterfaceStore((s) => s.regex.body);
  const flags = useInterfaceStore((s) => s.regex.flags);
  const layout = useInterfaceStore((s) => s.canvasLayout);
  const showAnnotations = useInterfaceStore((s) => s.showAnnotations);
  const labelMode = useInterfaceStore((s) => s.canvasLabelMode);
  const look = useMemo(() => ({ showAnnotations, labelMode }), [showAnnotations, labelMode]);
  const depth = useMemo(() => nestingDepth(body), [body]);
  const [zoom, setZoom] = useState(ZOOM_RESET);
  const [svgText, setSvgText] = useState<string | null>(null);
  const [exportOpen, setExportOpen] = useState(false);
  const canvasRef = useRef<HTMLDivElement>(null);
  const zoomRef = useRef<HTMLDivElement>(null);

  const zoomBy = (op: ZoomOp) => setZoom((z) => nextZoom(z, op));

  useEffect(() => {
    const onZoom = (event: Event) => {
      const detail = (event as CustomEvent).detail;
      if (detail === 'in' || detail === 'out' || detail === 'reset') zoomBy(detail);
    };
    window.addEventListener('canvas-zoom', onZoom);
    return () => window.removeEventListener('canvas-zoom', onZoom);
  }, []);

  useScrollIntoView();

  const toggleSvg = () => {
    if (svgText !== null) {
      setSvgText(null);
      return;
    }
    if (useInterfaceStore.getState().regex.body.length === 0) return;
    setSvgText(currentDiagramSvg());
  };

  function onKeyDown(event: KeyboardEvent<HTMLDivElement>) {
    if (isEditable(event.target)) return;
    const state = useInterfaceStore.getState();
    const top = state.regex.body;
    const index = top.findIndex((n) => n.id === state.selectedId);
    const select = (i: number) => {
      if (top.length === 0) return;
      state.selectInPlace(top[i].id);
      event.preventDefault();
    };
    switch (event.key) {
      case 'ArrowRight':
      case 'ArrowDown':
        select(index < 0 ? 0 : Math.min(index + 1, top.length - 1));
        return;
      case 'ArrowLeft':
      case 'ArrowUp':
        select(index < 0 ? top.length - 1 : Math.max(index - 1, 0));
        return;
      case 'Home':
        select(0);
        return;
      case 'End':
        select(top.length - 1);
        return;
    }
    if (state.selectedId !== null && (event.key === 'Delete' || event.key === 'Backspace')) {
      event.preventDefault();
      deleteSelected(state, state.selectedId);
      if (useInterfaceStore.getState().regex.body.length === 0) clearAll(useInterfaceStore.getState());
      return;
    }
    if (state.selectedId !== null && event.key === 'Escape') {
      event.preventDefault();
      state.clearSelection();
      return;
    }
    if (event.metaKey || event.ctrlKey || event.altKey) return;
    if (event.key === '+' || event.key === '=') {
      event.preventDefault();
      zoomBy('in');
    } else if (event.key === '-' || event.key === '_') {
      event.preventDefault();
      zoomBy('out');
    } else if (event.key === '0') {
      event.preventDefault();
      zoomBy('reset');
    }
  }

  function onClick(event: MouseEvent<HTMLDivElement>) {
    const el = event.target instanceof Element ? event.target : null;
    setExportOpen(false);
    if (el?.closest('[role="button"]')) return;
    useInterfaceStore.getState().clearSelection();
  }

  const factor = ZOOM_STEPS[zoom];
  const zoomed = useZoomBox(canvasRef, zoomRef, factor);
  const showSvg = svgText !== null && svgText !== '';

  return (
    <div className="railroad-pane">
      <CanvasToolbar
        zoom={zoom}
        onZoom={zoomBy}
        svgOn={svgText !== null}
        onToggleSvg={toggleSvg}
        exportOpen={exportOpen}
        setExportOpen={setExportOpen}
        onClear={() => clearAll(useInterfaceStore.getState())}
      />
      <div
        ref={canvasRef}
        className={`railroad-canvas layout-${layout}`}
        role="application"
        aria-label="Regex railroad diagram"
        aria-describedby="canvas-keyboard-hint"
        tabIndex={0}
        data-railroad-canvas
        onKeyDown={onKeyDown}
        onClick={onClick}
      >
        <SelectionAnnouncer />
        <span id="canvas-keyboard-hint" className="visually-hidden">
          Use left and right arrow keys to move between nodes. Home and End jump to the first or last node. Delete removes the selected node. Escape clears the selection. Plus, minus, and zero control zoom.
        </span>
        <div className="railroad-zoom-box" style={zoomed.box}>
          <div ref={zoomRef} className="railroad-zoom" data-railroad-zoom style={zoomed.content}>
            {showSvg ? (
              <div className="railroad-svg" data-svg-view dangerouslySetInnerHTML={{ __html: svgText ?? '' }} />
            ) : body.length === 0 ? (
              <EmptyDropArea />
            ) : depth > MAX_DRAWN_DEPTH ? (
              <TooDeepToDraw depth={depth} />
            ) : (
              <CanvasLookContext.Provider value={look}>
                <div className="railroad-row" data-railroad-row>
                  <span className="rail-start" aria-hidden="true" />
                  <DropSlot id={slotId({ scope: 'root', index: 0 })} />
                  {body.map((node, i) => (
                    <RowItem key={node.id} index={i}>
                      <Block node={node} />
                    </RowItem>
                  ))}
                  <span className="rail-end" aria-hidden="true" />
                  {flags.length > 0 && (
                    <span className="rail-flags">
                      <span className="rail-flags-slash">/</span>
                      {flags.join('')}
                    </span>
                  )}
                </div>
              </CanvasLookContext.Provider>
            )}
          </div>
        </div>
      </div>
      <SessionNotice />
      <DescriptionOverlay />
    </div>
  );
}

/**
 * A scale transform leaves an element's layout box as it was, so the canvas
 * would scroll over the unscaled size and a wrapped row would wrap at the
 * unscaled width. While zoomed, the content is therefore laid out for the
 * view's width divided by the factor (`--zoom-width`: what it may fill, and
 * where a wrapped row wraps) and sits in a box of its scaled size, which is
 * what the canvas scrolls over. At 100 % the content's own box is that, and
 * nothing is measured.
 *
 * Sizes are taken as the resize observer reports them, a frame after they
 * change: read after every draw instead, a drag's slots and the box could
 * resize each other without end.
 */
function useZoomBox(canvasRef: RefObject<HTMLDivElement>, zoomRef: RefObject<HTMLDivElement>, factor: number) {
  const zoomed = factor !== 1;
  const [view, setView] = useState(0);
  const [size, setSize] = useState<{ width: number; height: number } | null>(null);
  useLayoutEffect(() => {
    const canvas = canvasRef.current;
    const content = zoomRef.current;
    if (!zoomed || !canvas || !content || typeof ResizeObserver === 'undefined') return;
    const measure = () => {
      setView(canvas.clientWidth);
      const width = content.offsetWidth;
      const height = content.offsetHeight;
      setSize((s) => (s && s.width === width && s.height === height ? s : { width, height }));
    };
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(canvas);
    observer.observe(content);
    return () => observer.disconnect();
  }, [canvasRef, zoomRef, zoomed]);
  const content = { transform: `scale(${factor})` } as CSSProperties & Record<string, string>;
  if (!zoomed) return { box: {}, content };
  if (view > 0) content['--zoom-width'] = `${view / factor}px`;
  const box: CSSProperties = size ? { width: size.width * factor, height: size.height * factor, overflow: 'hidden' } : {};
  return { box, content };
}

function RowItem({ index, children }: { index: number; children: React.ReactNode }) {
  return (
    <>
      {children}
      <DropSlot id={slotId({ scope: 'root', index: index + 1 })} />
    </>
  );
}
