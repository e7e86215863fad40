import type { EditorSelection, NoteDocument } from '../model/types';
import { applySteps } from '../steps/applySteps';
import { TransactionBuilder, invertTransaction, type Transaction } from '../steps/transaction';
import type { CommandHandler, EditorCommand } from './types';
import { joinsTyping } from './typingHistory';

/** Replaces a transaction before it is applied; nothing refuses it. */
export type PreApplyHook = (transaction: Transaction, doc: NoteDocument) => Transaction | null | undefined;
/** Told after a transaction is applied. */
export type PostApplyHook = (transaction: Transaction, oldDoc: NoteDocument, newDoc: NoteDocument) => void;
/** Checks a document; an empty list accepts it. */
export type DocumentValidator = (doc: NoteDocument) => string[];

/**
 * The one pipeline through which the document changes: commands become
 * transactions, transactions are checked, applied and recorded for undo.
 * A refused transaction changes nothing; a throwing step leaves state as it was.
 */
export class TransactionEngine {
  private currentDoc: NoteDocument;
  private currentSelection: EditorSelection;
  private readonly commands = new Map<string, CommandHandler>();
  private readonly preApplyHooks: PreApplyHook[] = [];
  private readonly postApplyHooks: PostApplyHook[] = [];
  private readonly undoStack: Transaction[] = [];
  private readonly redoStack: Transaction[] = [];
  /** Whether the last entry of the undo stack is typing that the next typed text may join. */
  private typingOpen = false;
  private validator: DocumentValidator | undefined;
  private docChangeHandler: ((oldDoc: NoteDocument, newDoc: NoteDocument, transaction: Transaction) => void) | undefined;
  private selectionChangeHandler: ((oldSelection: EditorSelection, newSelection: EditorSelection) => void) | undefined;

  constructor(doc: NoteDocument, selection: EditorSelection) {
    this.currentDoc = doc;
    this.currentSelection = selection;
  }

  get doc(): NoteDocument {
    return this.currentDoc;
  }

  get selection(): EditorSelection {
    return this.currentSelection;
  }

  get canUndo(): boolean {
    return this.undoStack.length > 0;
  }

  get canRedo(): boolean {
    return this.redoStack.length > 0;
  }

  setDocChangeHandler(handler: (oldDoc: NoteDocument, newDoc: NoteDocument, transaction: Transaction) => void): void {
    this.docChangeHandler = handler;
  }

  setSelectionChangeHandler(handler: (oldSelection: EditorSelection, newSelection: EditorSelection) => void): void {
    this.selectionChangeHandler = handler;
  }

  setDocumentValidator(validator: DocumentValidator): void {
    this.validator = validator;
  }

  registerCommand(name: string, handler: CommandHandler): void {
    this.commands.set(name, handler);
  }

  addPreApplyHook(hook: PreApplyHook): void {
    this.preApplyHooks.push(hook);
  }

  addPostApplyHook(hook: PostApplyHook): void {
    this.postApplyHooks.push(hook);
  }

  createTransaction(source = 'user'): TransactionBuilder {
    return new TransactionBuilder(this.currentSelection, source);
  }

  /** Runs the command's handler and applies its transaction; false when there is none or it is refused. */
  dispatch(command: EditorCommand): boolean {
    const handler = this.commands.get(command.type);
    if (!handler) return false;
    const transaction = handler(command, {
      doc: this.currentDoc,
      selection: this.currentSelection,
      createTransaction: () => this.createTransaction(command.source),
    });
    if (!transaction) return false;
    return this.apply(transaction);
  }

  /** Applies a transaction as a whole or not at all. */
  apply(transaction: Transaction): boolean {
    let current: Transaction | null | undefined = transaction;
    for (const hook of this.preApplyHooks) {
      current = hook(current, this.currentDoc);
      if (!current) return false;
    }
    const oldDoc = this.currentDoc;
    // Steps never change their input, and every block they do not touch is
    // shared with the previous version, so no up-front copy is needed.
    const doc = applySteps(oldDoc, current.steps);
    if (this.validator && this.validator(doc).length > 0) return false;
    const newDoc: NoteDocument = { ...doc, version: oldDoc.version + 1 };
    this.currentDoc = newDoc;
    const oldSelection = this.currentSelection;
    if (current.selectionAfter) this.currentSelection = current.selectionAfter;
    if (current.metadata.undoable) {
      const last = this.undoStack[this.undoStack.length - 1];
      if (this.typingOpen && last && joinsTyping(last, current, oldDoc)) {
        this.undoStack[this.undoStack.length - 1] = {
          ...current,
          steps: [...last.steps, ...current.steps],
          selectionBefore: last.selectionBefore,
        };
      } else {
        this.undoStack.push(current);
      }
      this.typingOpen = current.metadata.custom.typing === true;
      this.redoStack.length = 0;
    } else {
      this.typingOpen = false;
    }
    for (const hook of this.postApplyHooks) hook(current, oldDoc, newDoc);
    this.docChangeHandler?.(oldDoc, newDoc, current);
    if (this.currentSelection !== oldSelection) this.selectionChangeHandler?.(oldSelection, this.currentSelection);
    return true;
  }

  /** Applies the inverse of the last undoable transaction. */
  undo(): boolean {
    this.typingOpen = false;
    const transaction = this.undoStack.pop();
    if (!transaction) return false;
    const inverse = invertTransaction(transaction, this.currentDoc, this.currentSelection);
    this.redoStack.push(transaction);
    return this.apply(inverse);
  }

  /** Applies the last undone transaction again with the same step objects. */
  redo(): boolean {
    this.typingOpen = false;
    const transaction = this.redoStack.pop();
    if (!transaction) return false;
    this.undoStack.push(transaction);
    return this.apply({ ...transaction, metadata: { ...transaction.metadata, undoable: false } });
  }

  /** Sets the selection and always tells the selection handler; no transaction, no history. */
  updateSelection(selection: EditorSelection): void {
    const oldSelection = this.currentSelection;
    this.currentSelection = selection;
    this.selectionChangeHandler?.(oldSelection, selection);
  }
}
