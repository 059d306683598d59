// Blocks of the railroad: container nodes as frames holding their children,
// every other node as a one-line pill. Each block is a drag item and a drop
// target carrying its node id, and forwards pointer and key events to the
// store.
//
// A canvas may hold hundreds of blocks, so each one is memoised on its node
// (the store's models share every unchanged node with the previous model),
// hears of its own marks only (blockMarks.ts), becomes a drag item only once
// it is pressed and a drop target only while a drag runs:
// editing, selecting or hovering one node draws that node again, not the
// others.
import { useDraggable, type DraggableSyntheticListeners } from '@dnd-kit/core';
import {
  Fragment, memo, useCallback, useLayoutEffect, useRef, useState,
  type KeyboardEvent, type MouseEvent, type MutableRefObject, type PointerEvent, type ReactNode,
} from 'react';
import { flushSync } from 'react-dom';
import { lookupMessage as t } from '../../i18n/catalog';
import type {
  ChoiceNode, ClassNode, ConditionalNode, GroupNode, LookaroundNode, RegexNode,
} from '../../model/types';
import { quantifierId } from '../../model/tree';
import { useInterfaceStore } from '../../state/store';
import { useDragActive } from '../dnd/dragState';
import { slotId } from '../dnd/dropSlots';
import { useDropTargetWhileDragging } from '../dnd/dropTarget';
import {
  blockKindOf, capturingNumber, conditionalHeading, groupHeading, hasNegationPrefix, helpTopicOf, lookaroundHeading,
  pillLabel, pushesBalancing, quantifierBadgeText, takesQuantifierBadge,
} from '../nodeInfo';
import { useBlockMarks, useCanvasLook } from './blockMarks';
import { DropSlot } from './DropSlot';

// What dnd-kit's sortable items announced; kept so assistive technology
// hears the blocks as before.
const ROLE_DESCRIPTION = 'sortable';

/**
 * A block's drag item, there from the press that may start a drag until that
 * drag is over. dnd-kit registers a drag item as it mounts, and for the
 * hundreds of blocks of a large pattern that was a good part of drawing the
 * canvas, though only a pressed block can be dragged.
 */
function DragItem({ id, data, element, onListeners, onDragging }: {
  id: string;
  data: Record<string, unknown>;
  element: MutableRefObject<HTMLElement | null>;
  onListeners: (listeners: DraggableSyntheticListeners) => void;
  onDragging: (dragging: boolean) => void;
}) {
  const { setNodeRef, listeners, isDragging } = useDraggable({ id, data });
  useLayoutEffect(() => setNodeRef(element.current), [setNodeRef, element]);
  useLayoutEffect(() => {
    onListeners(listeners);
    return () => onListeners(undefined);
  }, [listeners, onListeners]);
  useLayoutEffect(() => onDragging(isDragging), [isDragging, onDragging]);
  return null;
}

type DragState = 'none' | 'pressed' | 'dragging';

/**
 * Makes the block a drag item when it is pressed, and hands it the press:
 * dnd-kit's pointer sensor then starts a drag once the pointer has moved.
 * A press that starts no drag gives the item up with the button; a drag
 * gives it up when it ends.
 */
function useDragOnPress(id: string, data: Record<string, unknown>, element: MutableRefObject<HTMLElement | null>) {
  const [state, setState] = useState<DragState>('none');
  const listeners = useRef<DraggableSyntheticListeners>(undefined);
  const onListeners = useCallback((l: DraggableSyntheticListeners) => {
    listeners.current = l;
  }, []);
  const onDragging = useCallback((dragging: boolean) => {
    setState((s) => (dragging ? 'dragging' : s === 'dragging' ? 'none' : s));
  }, []);
  const onPointerDown = (event: PointerEvent<HTMLElement>) => {
    // A press a block inside this one has taken starts no drag of this one.
    if ((event.nativeEvent as { dndKit?: unknown }).dndKit || event.defaultPrevented) return;
    if (!listeners.current) flushSync(() => setState('pressed'));
    listeners.current?.onPointerDown?.(event);
    const release = () => {
      window.removeEventListener('pointerup', release, true);
      window.removeEventListener('pointercancel', release, true);
      setState((s) => (s === 'pressed' ? 'none' : s));
    };
    window.addEventListener('pointerup', release, true);
    window.addEventListener('pointercancel', release, true);
  };
  const item = state === 'none' ? null : (
    <DragItem id={id} data={data} element={element} onListeners={onListeners} onDragging={onDragging} />
  );
  return { item, isDragging: state === 'dragging', onPointerDown };
}

/** Drag, selection, hover and key wiring shared by every block. */
function useBlock(node: RegexNode) {
  const id = node.id;
  const data = { nodeId: id, type: node.type };
  const element = useRef<HTMLElement | null>(null);
  const drag = useDragOnPress(id, data, element);
  const drop = useDropTargetWhileDragging(id, data);
  const dropRef = drop.ref;
  const ref = useCallback((el: HTMLElement | null) => {
    element.current = el;
    dropRef.current = el;
  }, [dropRef]);
  const { selected, hovered, badgeHovered } = useBlockMarks(id);
  const { showAnnotations, labelMode } = useCanvasLook();
  const store = useInterfaceStore.getState;
  const handlers = {
    onPointerDown: drag.onPointerDown,
    onClick(event: MouseEvent<HTMLElement>) {
      event.stopPropagation();
      if (event.shiftKey) {
        store().openHelpSection(helpTopicOf(node));
        return;
      }
      store().select(node.id);
      (event.currentTarget as HTMLElement).focus({ preventScroll: true });
    },
    onDoubleClick(event: MouseEvent<HTMLElement>) {
      event.stopPropagation();
      store().openInlineEditor(node.id);
    },
    onKeyDown(event: KeyboardEvent<HTMLElement>) {
      if (event.target !== event.currentTarget) return;
      if (event.key === 'Enter' && !event.shiftKey) {
        event.preventDefault();
        event.stopPropagation();
        store().openInlineEditor(node.id);
      } else if (event.key === ' ') {
        event.preventDefault();
        event.stopPropagation();
        store().select(node.id);
      }
    },
    onContextMenu(event: MouseEvent<HTMLElement>) {
      event.preventDefault();
      event.stopPropagation();
      store().openContextMenu(node.id, event.clientX, event.clientY);
    },
    onPointerEnter(event: React.PointerEvent<HTMLElement>) {
      event.stopPropagation();
      store().setHoveredNodeId(node.id);
    },
    onPointerLeave(event: React.PointerEvent<HTMLElement>) {
      event.stopPropagation();
      store().setHoveredNodeId(null);
    },
  };
  const className = [
    selected ? 'is-selected' : '',
    hovered && !selected ? 'is-hovered' : '',
    drag.isDragging ? 'is-dragging' : '',
  ].filter(Boolean).join(' ');
  const annotation = node.annotation?.label ?? '';
  const registration = (
    <>
      {drag.item}
      {drop.registration}
    </>
  );
  return {
    ref, registration, selected, handlers, className, badgeHovered, annotation, showAnnotations, labelMode,
  };
}

function showsQuantifierBadge(node: RegexNode): node is RegexNode & { quantifier: NonNullable<RegexNode['quantifier']> } {
  return Boolean(node.quantifier) && takesQuantifierBadge(node);
}

function QuantifierBadge({ node, ringed }: { node: RegexNode; ringed: boolean }) {
  if (!showsQuantifierBadge(node)) return null;
  return (
    <span className={`quant-badge${ringed ? ' is-ringed' : ''}`} data-node-id={quantifierId(node.id)}>
      {quantifierBadgeText(node.quantifier)}
    </span>
  );
}

export const Block = memo(function Block({ node }: { node: RegexNode }) {
  switch (node.type) {
    case 'group': return <GroupBlock node={node} />;
    case 'lookaround': return <LookaroundBlock node={node} />;
    case 'choice': return <ChoiceBlock node={node} />;
    case 'conditional': return <ConditionalBlock node={node} />;
    case 'class': return <ClassBlock node={node} />;
    default: return <PillBlock node={node} />;
  }
});

/**
 * A block, and under it its annotation while annotations are shown. Only then
 * does the block need a column of its own: hundreds of wrappers that hold one
 * element each would cost as much again to lay out and paint.
 */
function Annotated({ text, pill, children }: { text: string | false; pill?: boolean; children: ReactNode }) {
  if (!text) return children;
  return (
    <div className="block-wrap">
      {children}
      <span className={`block-annotation${pill ? ' pill-annotation' : ''}`}>{text}</span>
    </div>
  );
}

export const PillBlock = memo(function PillBlock({ node }: { node: RegexNode }) {
  const b = useBlock(node);
  const kind = blockKindOf(node);
  const label = pillLabel(node, b.labelMode);
  const negated = hasNegationPrefix(node);
  // The badge is placed over the pill's corner: only then is the pill positioned.
  const badged = showsQuantifierBadge(node);
  const prefix = negated ? t('canvas.negation.nonPrefix') : '';
  let name: string;
  if (node.type === 'range') name = `range ${node.from}-${node.to} node`;
  else if (node.type === 'posix') name = `posix class ${node.name} node`;
  else if (node.type === 'unicodeProperty') name = `unicode property ${node.name} node`;
  else name = `${prefix}${label} node`;
  return (
    <Annotated text={b.showAnnotations && b.annotation} pill>
      <div
        ref={b.ref}
        role="button"
        aria-roledescription={ROLE_DESCRIPTION}
        tabIndex={0}
        aria-label={name}
        aria-pressed={b.selected}
        title={b.annotation || undefined}
        className={`pill-block${badged ? ' has-badge' : ''} ${b.className}`}
        data-node-id={node.id}
        data-node-kind={kind}
        {...b.handlers}
      >
        {negated && <span className="negation-prefix">{prefix}</span>}
        {/* The label is the pill's own text, laid out as the one flex item a
            wrapper would be; an empty label keeps its wrapper, which still
            takes the gap after a negation prefix. */}
        {node.type === 'range' ? (
          <span className="pill-label">
            {node.from}
            <span className="range-dash">–</span>
            {node.to}
          </span>
        ) : label ? (
          label
        ) : (
          <span className="pill-label" />
        )}
        <QuantifierBadge node={node} ringed={b.badgeHovered} />
        {b.registration}
      </div>
    </Annotated>
  );
});

/**
 * A frame's dashed outline, stroked as a shape. The same outline as a dashed
 * rounded border is painted through a rounded clip over the whole frame,
 * which in a window painted without a GPU cost milliseconds for every frame
 * a tall choice stands in; a stroke costs a fraction of that.
 */
function FrameOutline() {
  return (
    <svg className="frame-outline" aria-hidden="true" focusable="false">
      {/* The attributes draw it where the style sheet does not reach: the
          picture export copies the frame's computed style, not an SVG's. */}
      <rect x="0.5" y="0.5" width="100%" height="100%" rx="11.5" fill="none" stroke="currentColor" strokeWidth="1" strokeDasharray="3" />
    </svg>
  );
}

interface FrameProps {
  node: RegexNode;
  badge: string;
  heading: string;
  headingNegated?: boolean;
  ariaLabel: string;
  children: ReactNode;
  wide?: boolean;
}

function BlockFrame({ node, badge, heading, headingNegated, ariaLabel, children, wide }: FrameProps) {
  const b = useBlock(node);
  const kind = blockKindOf(node);
  return (
    <Annotated text={b.showAnnotations && b.annotation}>
      <div
        ref={b.ref}
        role="button"
        aria-roledescription={ROLE_DESCRIPTION}
        tabIndex={0}
        aria-label={ariaLabel}
        aria-pressed={b.selected}
        title={b.annotation || undefined}
        className={`block-frame${wide ? ' block-frame-wide' : ''} ${b.className}`}
        data-node-id={node.id}
        data-node-kind={kind}
        {...b.handlers}
      >
        <FrameOutline />
        <span className="frame-badge">{badge}</span>
        <div className={`frame-heading${headingNegated ? ' is-negated' : ''}`}>{heading}</div>
        <div className="frame-content">{children}</div>
        <QuantifierBadge node={node} ringed={b.badgeHovered} />
        {b.registration}
      </div>
    </Annotated>
  );
}

/**
 * Children of a group or lookaround, or one branch of a choice or conditional.
 *
 * The drop slots are there only while a drag runs: the slots before the
 * first child and after the last draw nothing until something is dragged
 * over them, and those in between only a piece of rail. Meanwhile the list
 * keeps their room (padding at the ends, a margin with the rail between
 * children) and the page does not move when they come. A large pattern's
 * canvas is mostly lists of a few blocks, and a slot beside each block
 * would be a third of its elements.
 */
export function ChildrenList({ ownerId, list, branch }: { ownerId: string; list: RegexNode[]; branch?: number }) {
  const dragging = useDragActive();
  const idFor = (index: number): string =>
    branch === undefined ? slotId({ scope: 'children', ownerId, index }) : slotId({ scope: 'branch', ownerId, branch, index });
  if (list.length === 0) {
    return (
      <div className="children-list is-empty">
        <DropSlot id={idFor(0)} variant="empty" />
      </div>
    );
  }
  return (
    <div className={dragging ? 'children-list' : 'children-list is-padded'}>
      {dragging && <DropSlot id={idFor(0)} variant="ghost" />}
      {list.map((child, i) => (
        <ChildWithSlot key={child.id} node={child} slot={idFor(i + 1)} last={i === list.length - 1} dragging={dragging} />
      ))}
    </div>
  );
}

function ChildWithSlot({ node, slot, last, dragging }: { node: RegexNode; slot: string; last: boolean; dragging: boolean }) {
  return (
    <>
      <Block node={node} />
      {dragging && <DropSlot id={slot} variant={last ? 'ghost' : 'normal'} />}
    </>
  );
}

function GroupBlock({ node }: { node: GroupNode }) {
  // The heading reads two facts of the rest of the model, and nothing else does.
  const num = useInterfaceStore((s) => capturingNumber(s.regex.body, node));
  const balancingPush = useInterfaceStore((s) => pushesBalancing(s.regex.body, node));
  const heading = groupHeading(node, num, balancingPush);
  return (
    <BlockFrame node={node} badge="GROUP" heading={heading} ariaLabel={`${heading} group node`}>
      <ChildrenList ownerId={node.id} list={node.children} />
    </BlockFrame>
  );
}

function LookaroundBlock({ node }: { node: LookaroundNode }) {
  const heading = lookaroundHeading(node);
  return (
    <BlockFrame node={node} badge="LOOKAROUND" heading={heading} headingNegated={node.negated} ariaLabel={`${heading} lookaround node`}>
      <ChildrenList ownerId={node.id} list={node.children} />
    </BlockFrame>
  );
}

// A branch is its word and its list straight in the stack, with no wrapper
// of its own: a choice of hundreds of branches would have as many more
// elements to lay out.
function ChoiceBlock({ node }: { node: ChoiceNode }) {
  const or = t('canvas.choice.or');
  return (
    <BlockFrame node={node} badge="ALTERNATION" heading={t('canvas.choice.heading')} ariaLabel="choice/alternation node" wide>
      <div className="branch-stack">
        {node.branches.map((branch, i) => (
          <Fragment key={i}>
            {i > 0 && <div className="branch-word">{or}</div>}
            <ChildrenList ownerId={node.id} list={branch} branch={i} />
          </Fragment>
        ))}
      </div>
    </BlockFrame>
  );
}

function ConditionalBlock({ node }: { node: ConditionalNode }) {
  return (
    <BlockFrame node={node} badge="CONDITIONAL" heading={conditionalHeading(node)} ariaLabel="conditional node" wide>
      <div className="branch-stack">
        <ChildrenList ownerId={node.id} list={node.yesBranch} branch={0} />
        {node.noBranch && (
          <>
            <div className="branch-word">{t('canvas.conditional.else')}</div>
            <ChildrenList ownerId={node.id} list={node.noBranch} branch={1} />
          </>
        )}
      </div>
    </BlockFrame>
  );
}

function isSingleLiteral(n: RegexNode): boolean {
  return n.type === 'character' && n.kind === 'literal' && [...n.value].length === 1;
}

type MemberEntry = { kind: 'one'; node: RegexNode; end: number } | { kind: 'run'; nodes: RegexNode[]; end: number };

/** Class members grouped: runs of single-character literals, and everything else alone. */
export function classEntries(members: RegexNode[]): MemberEntry[] {
  const out: MemberEntry[] = [];
  for (let i = 0; i < members.length; ) {
    if (isSingleLiteral(members[i])) {
      let j = i;
      while (j < members.length && isSingleLiteral(members[j])) j++;
      if (j - i >= 2) out.push({ kind: 'run', nodes: members.slice(i, j), end: j });
      else out.push({ kind: 'one', node: members[i], end: j });
      i = j;
    } else {
      out.push({ kind: 'one', node: members[i], end: i + 1 });
      i += 1;
    }
  }
  return out;
}

function LiteralRun({ nodes }: { nodes: RegexNode[] }) {
  const [open, setOpen] = useState(false);
  const dragging = useDragActive();
  const chars = nodes.map((n) => (n.type === 'character' ? n.value : '')).join(' ');
  const kind = blockKindOf(nodes[0]);
  if (open || dragging) {
    return (
      <div className="literal-run is-open">
        {!dragging && (
          <button
            type="button"
            className="run-collapse"
            title="Collapse into compact pill"
            aria-label="Collapse literal characters"
            onClick={(e) => {
              e.stopPropagation();
              setOpen(false);
            }}
          >
            ‹
          </button>
        )}
        {nodes.map((n) => (
          <PillBlock key={n.id} node={n} />
        ))}
      </div>
    );
  }
  return (
    <button
      type="button"
      className="pill-block literal-run-pill"
      data-node-kind={kind}
      title={`${nodes.length} literal characters — click to expand`}
      aria-label={`Run of ${nodes.length} literal characters: ${chars}. Click to expand.`}
      onClick={(e) => {
        e.stopPropagation();
        setOpen(true);
      }}
    >
      <span className="pill-label">{chars}</span>
    </button>
  );
}

function ClassBlock({ node }: { node: ClassNode }) {
  const heading = t(node.negated ? 'canvas.class.noneOf' : 'canvas.class.oneOf');
  const idFor = (index: number) => slotId({ scope: 'children', ownerId: node.id, index });
  return (
    <BlockFrame node={node} badge="CLASS" heading={heading} headingNegated={node.negated} ariaLabel="character class node">
      {node.children.length === 0 ? (
        <DropSlot id={idFor(0)} variant="empty" />
      ) : (
        <div className="class-members">
          <DropSlot id={idFor(0)} variant="compact" />
          {classEntries(node.children).map((entry) => (
            <div className="class-member" key={entry.kind === 'run' ? entry.nodes[0].id : entry.node.id}>
              {entry.kind === 'run' ? <LiteralRun nodes={entry.nodes} /> : <Block node={entry.node} />}
              <DropSlot id={idFor(entry.end)} variant="compact" />
            </div>
          ))}
        </div>
      )}
    </BlockFrame>
  );
}
