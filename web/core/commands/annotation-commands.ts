import { generateId } from '../model/id';
import type { Attrs, DocRange } from '../model/types';
import { AddAnnotationStep, RemoveAnnotationStep } from '../steps';
import type { CommandHandler } from '../editor/types';

/** Adds an annotation of `annotationType` over `range` with a new id; the selection stays. */
export const addAnnotation: CommandHandler = (command, { createTransaction }) => {
  const { annotationType, range } = command.params;
  if (typeof annotationType !== 'string' || annotationType === '' || !range) return null;
  const attrs = (command.params.attributes as Attrs | undefined) ?? {};
  return createTransaction()
    .addStep(new AddAnnotationStep({ id: generateId(), type: annotationType, attrs, range: range as DocRange }))
    .build();
};

/** Removes the annotation `annotationId`. */
export const removeAnnotation: CommandHandler = (command, { createTransaction }) => {
  const annotationId = command.params.annotationId;
  if (typeof annotationId !== 'string' || annotationId === '') return null;
  return createTransaction().addStep(new RemoveAnnotationStep(annotationId)).build();
};
