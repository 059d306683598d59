// Finding the elements that draw a node: its block on the canvas, its token
// in the coloured pattern, its row in the breakdown all carry the node's id.

/** A selector for every element that draws the node. */
export function nodeSelector(id: string): string {
  const escaped = typeof CSS !== 'undefined' && CSS.escape ? CSS.escape(id) : id.replace(/["\\]/g, '\\$&');
  return `[data-node-id="${escaped}"]`;
}

/** The node's block on the canvas. */
export function canvasBlock(id: string): HTMLElement | null {
  return document.querySelector<HTMLElement>(`.railroad-canvas ${nodeSelector(id)}`);
}

/** The node's block on the canvas, or else the first element anywhere that draws it. */
export function nodeElement(id: string): HTMLElement | null {
  return canvasBlock(id) ?? document.querySelector<HTMLElement>(nodeSelector(id));
}
