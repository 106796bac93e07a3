namespace velmorand {}
