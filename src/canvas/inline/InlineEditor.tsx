// A popover under a node with the inspector's own type picker and value
// editor, so a node edited on the canvas can be changed in every way the
// inspector allows. Placed under the node, flipped above it when it would
// leave the window, and kept 8 px inside; invisible until measured.
//
// Opened with Enter or a double-click, it takes the focus into its first
// control, so the keys reach it; focus that was in it when it closes goes
// back to the node's block.
import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent as ReactKeyboardEvent } from 'react';
import { findNode } from '../../model/tree';
import { NodeTypePicker } from '../../panels/inspector/InspectorPanel';
import { NodeValueEditor } from '../../panels/inspector/editors';
import { useInterfaceStore } from '../../state/store';
import { nodeElement, useFocusBackToBlock } from '../nodeElements';
import { nodeTypeName } from '../nodeInfo';

export interface Placement {
  left: number;
  top: number;
  above: boolean;
}

export function placeUnder(anchor: { left: number; top: number; bottom: number }, w: number, h: number, winW: number, winH: number): Placement {
  let left = anchor.left;
  let top = anchor.bottom + 8;
  let above = false;
  if (left + w > winW - 8) left = winW - 8 - w;
  if (top + h > winH - 8) {
    top = anchor.top - h - 8;
    above = true;
  }
  return { left: Math.max(8, left), top: Math.max(8, top), above };
}

const CONTROLS = 'select, input, textarea, button, [tabindex]:not([tabindex="-1"])';

function anchorRect(id: string): DOMRect | null {
  return nodeElement(id)?.getBoundingClientRect() ?? null;
}

export function InlineEditor() {
  const id = useInterfaceStore((s) => s.inlineEditNodeId);
  const body = useInterfaceStore((s) => s.regex.body);
  const found = id ? findNode(body, id) : null;
  const node = found?.node ?? null;
  const ref = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState<Placement | null>(null);
  const editable = node !== null && !(node.type === 'character' && node.kind === 'dot') && node.type !== 'choice';

  useLayoutEffect(() => {
    if (!editable || !ref.current || !id) return;
    const popover = ref.current;
    const measure = () => {
      const rect = anchorRect(id) ?? new DOMRect(window.innerWidth / 2, window.innerHeight / 3, 0, 0);
      const own = popover.getBoundingClientRect();
      setPlace(placeUnder(rect, own.width, own.height, window.innerWidth, window.innerHeight));
    };
    measure();
    const observer = typeof ResizeObserver !== 'undefined' ? new ResizeObserver(measure) : null;
    observer?.observe(popover);
    window.addEventListener('resize', measure);
    return () => {
      observer?.disconnect();
      window.removeEventListener('resize', measure);
    };
  }, [editable, id]);

  // Once measured (a hidden element takes no focus), and again when a new
  // type made a new node, unless the focus is in the editor already.
  const placed = place !== null;
  useEffect(() => {
    const popover = ref.current;
    if (!editable || !placed || !popover || popover.contains(document.activeElement)) return;
    popover.querySelector<HTMLElement>(`:is(${CONTROLS}):not(:disabled)`)?.focus({ preventScroll: true });
  }, [editable, id, placed]);

  const focusBack = useFocusBackToBlock(editable ? id : null, ref);

  useEffect(() => {
    if (!editable) return;
    const close = () => useInterfaceStore.getState().closeInlineEditor();
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') close();
    };
    const onDown = (e: PointerEvent) => {
      if (ref.current && e.target instanceof Node && ref.current.contains(e.target)) return;
      close();
    };
    document.addEventListener('keydown', onKey);
    document.addEventListener('pointerdown', onDown, true);
    return () => {
      document.removeEventListener('keydown', onKey);
      document.removeEventListener('pointerdown', onDown, true);
    };
  }, [editable]);

  if (!node || !editable) return null;
  const name = nodeTypeName(node);
  // The editors take each value as it is typed, so Enter only has to close.
  const onKeyDown = (e: ReactKeyboardEvent<HTMLDivElement>) => {
    const target = e.target as HTMLElement;
    if (e.key === 'Enter' && (target.tagName === 'INPUT' || target.tagName === 'TEXTAREA')) {
      e.preventDefault();
      useInterfaceStore.getState().closeInlineEditor();
    }
  };
  return (
    <div
      ref={ref}
      className={`inline-editor${place?.above ? ' is-above' : ''}`}
      role="dialog"
      aria-label={`Edit ${name}`}
      data-no-dnd
      style={place ? { left: place.left, top: place.top } : { left: 0, top: 0, visibility: 'hidden' }}
      onKeyDown={onKeyDown}
      {...focusBack}
    >
      <div className="inline-editor-heading">{name.toUpperCase()}</div>
      {/* A new type makes a new node: the editor follows it. */}
      <NodeTypePicker node={node} inClass={found?.parent?.type === 'class'} onReplaced={(next) => useInterfaceStore.getState().openInlineEditor(next)} />
      <NodeValueEditor node={node} />
    </div>
  );
}
