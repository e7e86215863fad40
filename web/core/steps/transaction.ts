import { generateId } from '../model/id';
import type { EditorSelection, NoteDocument } from '../model/types';
import type { Step } from './Step';

/** Metadata of a transaction: when, from where, whether it enters the history, and plugin data. */
export interface TransactionMetadata {
  timestamp: number;
  source: string;
  undoable: boolean;
  custom: Record<string, unknown>;
}

/** A list of steps applied as a whole, with the selection before and the one to install after. */
export interface Transaction {
  id: string;
  steps: Step[];
  metadata: TransactionMetadata;
  selectionBefore: EditorSelection;
  selectionAfter: EditorSelection | null;
}

/** Gathers the steps of one command into a transaction. */
export class TransactionBuilder {
  readonly steps: Step[] = [];
  private readonly metadata: TransactionMetadata;
  private selectionAfter: EditorSelection | null = null;

  constructor(
    private readonly selectionBefore: EditorSelection,
    source = 'user',
  ) {
    this.metadata = { timestamp: Date.now(), source, undoable: true, custom: {} };
  }

  addStep(step: Step): this {
    this.steps.push(step);
    return this;
  }

  setMeta<K extends keyof TransactionMetadata>(key: K, value: TransactionMetadata[K]): this {
    this.metadata[key] = value;
    return this;
  }

  setSelection(selection: EditorSelection): this {
    this.selectionAfter = selection;
    return this;
  }

  /** A transaction with copies of the step list and the metadata. */
  build(): Transaction {
    return {
      id: generateId(),
      steps: [...this.steps],
      metadata: { ...this.metadata, custom: { ...this.metadata.custom } },
      selectionBefore: this.selectionBefore,
      selectionAfter: this.selectionAfter,
    };
  }
}

/**
 * The undo of an applied transaction against the current document: its steps
 * inverted in reverse order, from "history", not undoable, restoring the
 * selection that was current before it.
 */
export function invertTransaction(
  transaction: Transaction,
  doc: NoteDocument,
  currentSelection: EditorSelection,
): Transaction {
  const steps = transaction.steps.map((step) => step.invert(doc)).reverse();
  return {
    id: generateId(),
    steps,
    metadata: { ...transaction.metadata, custom: { ...transaction.metadata.custom }, source: 'history', undoable: false },
    selectionBefore: currentSelection,
    selectionAfter: transaction.selectionBefore,
  };
}
